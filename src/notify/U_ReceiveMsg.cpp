/*
 * Shows the items friends shared, which are briefs, www links and pictures, one row each. Receive
 * and ReceivePicture read a stanza into a TUrlInfo and record it in the received history. AddRow
 * then builds a TFrameUrl for it under a name that m_rows generates. Two structures must stay in
 * step: m_rows holds each row's data, read state and history id, and m_frames maps the same name
 * to its widget. Every removal gets names from m_rows and deletes the matching frames from
 * m_frames. Frames report clicks by name only, and a picture's thumbnail arrives later from a
 * fetch that looks its frame up by name.
 */
#include "notify/U_ReceiveMsg.h"

#include "foundation/LocalTime.h"
#include "foundation/ServiceConfig.h"
#include "foundation/StanzaText.h"
#include "notify/HistoryTexts.h"
#include "notify/NotifyTexts.h"
#include "notify/PictureFetch.h"
#include "notify/ReceivedHistory.h"
#include "notify/U_NotifyCommon.h"
#include "session/AppContext.h"
#include "session/UiServices.h"

#include <QtCore/QBuffer>
#include <QtGui/QCloseEvent>
#include <QtGui/QImageReader>
#include <QtNetwork/QNetworkAccessManager>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;

namespace {

    // Both the size of the thumbnail label and the box that pictures are scaled into.
    constexpr QSize ThumbnailBox(96, 72);

    // A small picture from bytes a friend's upload holds: only JPEG or PNG,
    // refused before decoding when its stated size is absurd, and decoded
    // straight to the thumbnail's size so a large picture costs little.
    QPixmap Thumbnail(const QByteArray &data)
    {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // format() looks at the bytes themselves, so the check does not rest on any name or type
        // the upload claims.
        const QByteArray format = reader.format();
        if (format != "jpeg" && format != "png")
            return {};
        // size() reads only the header, so a picture stating 30000 pixels in width is refused
        // before any pixel is decoded.
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > 20000 || size.height() > 20000)
            return {};
        // A 4000×3000 picture decodes at 96×72 and a 3000×4000 one at 54×72. A 20000×1 strip would
        // scale to 96×0; expandedTo raises it to 96×1, so the scaled size is never empty.
        reader.setScaledSize(
            size.scaled(ThumbnailBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        // A failed read gives a null image and so a null pixmap, which SetThumbnail shows as a
        // missing picture.
        return QPixmap::fromImage(reader.read());
    }

    QMap<QString, QString> ItemFields(const TUrlInfo &info)
    {
        // The fields stored with the history record of each item.
        return { { u"title"_s, info.Title }, { u"url"_s, info.Url },
            { u"sourceJid"_s, info.SourceJid } };
    }

} // namespace

TFrameUrl::TFrameUrl(
    const QString &name, const TUrlInfo &info, const QString &friendName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(true);
    lbl_Title = new TRowLink(ShownPart(info.Title, MaxLabelShown),
        { u"black"_s, u"#336699"_s, u"#336699"_s, true, true });
    QFont titleFont = lbl_Title->font();
    titleFont.setPointSize(11);
    lbl_Title->setFont(titleFont);
    lbl_Title->setWordWrap(true);
    // This label and the collect link start empty; SetTexts fills both, so they can follow a
    // language change.
    lbl_From = ColouredLabel(QString(), u"#999999"_s);
    lbl_From->setObjectName(u"Label2"_s);
    lbl_JId = new TRowLink(friendName, { u"#9999CC"_s, u"#9999CC"_s, {}, false, false });
    lbl_TimeStamp = ColouredLabel(u"  "_s + info.TimeText + u" "_s, u"#999999"_s);
    lbl_Collect
        = new TRowLink(QString(), { u"#339966"_s, u"#669933"_s, u"#669933"_s, true, false });

    auto *line = new QHBoxLayout;
    line->setSpacing(5);
    for (QWidget *w :
        std::initializer_list<QWidget *> { lbl_From, lbl_JId, lbl_TimeStamp, lbl_Collect })
        line->addWidget(w);
    line->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(lbl_Title);
    column->addLayout(line);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 6);
    layout->setSpacing(8);
    // Only picture rows get a thumbnail label. img_Thumb stays null otherwise, and SetTexts and
    // SetThumbnail both check for that.
    if (info.Picture) {
        img_Thumb = new QLabel;
        img_Thumb->setObjectName(u"img_Thumb"_s);
        img_Thumb->setFixedSize(ThumbnailBox);
        img_Thumb->setAlignment(Qt::AlignCenter);
        img_Thumb->setStyleSheet(u"QLabel { background: #F4F4F4; color: #999999; }"_s);
        layout->addWidget(img_Thumb, 0, Qt::AlignTop);
    }
    layout->addLayout(column, 1);

    // Each signal carries the frame's name, which is the key into m_rows and m_frames.
    connect(lbl_Title, &TRowLink::clicked, this, [this] { emit TitleClicked(objectName()); });
    connect(lbl_JId, &TRowLink::clicked, this, [this] { emit FriendClicked(objectName()); });
    connect(lbl_Collect, &TRowLink::clicked, this, [this] { emit CollectClicked(objectName()); });
}

void TFrameUrl::SetTexts(int languageType)
{
    lbl_From->setText(FromFriendText.For(languageType));
    lbl_Collect->setText(CollectLinkText.For(languageType));
    // The loading text goes in only while no pixmap is set, so a later language change never
    // covers a thumbnail already shown.
    if (img_Thumb && img_Thumb->pixmap().isNull())
        img_Thumb->setText(PictureLoadingText.For(languageType));
}

void TFrameUrl::SetThumbnail(const QByteArray &data, int languageType)
{
    if (!img_Thumb)
        return;
    // Empty bytes, from a fetch that brought nothing, go straight to the missing text without
    // decoding.
    const QPixmap picture = data.isEmpty() ? QPixmap() : Thumbnail(data);
    if (picture.isNull()) {
        img_Thumb->setText(PictureMissingText.For(languageType));
        return;
    }
    img_Thumb->setPixmap(picture);
}

Tfrm_ReceiveMsg::Tfrm_ReceiveMsg(TAppContext &context)
    : TNotifyListWindow(context,
        { u"frm_ReceiveMsg"_s, { 500, 375 }, true, 35, nullptr, &UnreadSuffixText,
            WhenEmpty::Close })
{
    // The row container fills its own background.
    RowsWidget()->setAutoFillBackground(true);
    AssignTexts();
}

void Tfrm_ReceiveMsg::AssignTexts()
{
    const int language = m_context.Language.Type;
    setWindowTitle(BookmarksCaption.For(language));
    for (TFrameUrl *frame : std::as_const(m_frames))
        frame->SetTexts(language);
    ShowCounter();
}

void Tfrm_ReceiveMsg::BeginBatch()
{
    // Rows that come together (a drain of the queue) are laid out and
    // painted once, when the batch ends: a shown row container would move
    // and repaint every row for every new one. The window shows no
    // half-built frame meanwhile, as it does not paint until then.
    if (m_batching || !isVisible())
        return;
    m_batching = true;
    setUpdatesEnabled(false);
    RowsWidget()->hide();
    // A zero-time single shot runs after control returns to the event loop, which is after every
    // row added in the current drain.
    QTimer::singleShot(0, this, &Tfrm_ReceiveMsg::EndBatch);
}

void Tfrm_ReceiveMsg::EndBatch()
{
    // A second EndBatch, or one without a batch, changes nothing.
    if (!m_batching)
        return;
    m_batching = false;
    RowsWidget()->show();
    setUpdatesEnabled(true);
}

bool Tfrm_ReceiveMsg::Receive(const TStanza &stanza)
{
    std::optional<TUrlInfo> info = ReadReceivedItem(stanza, OwnJid(m_context));
    if (!info)
        return false;
    // Kind 1 is recorded as a brief; any other kind is recorded as a www item.
    const QString kind = ReceivedItemKind(stanza) == 1 ? received::Brief : received::Www;
    // The history record is made first, so its id is stored with the row and later clicks can mark
    // the history entry read.
    AddRow(*info,
        RecordReceived(m_context.Hub, kind, info->Sender,
            ServerTimeToLocal(stanza.AttributeOf(u"x", u"timestamp")), ItemFields(*info)));
    return true;
}

bool Tfrm_ReceiveMsg::ReceivePicture(const TStanza &stanza)
{
    std::optional<TUrlInfo> info = ReadReceivedPicture(stanza);
    if (!info)
        return false;
    const qint64 id = RecordReceived(m_context.Hub, received::Picture, info->Sender,
        ServerTimeToLocal(stanza.AttributeOf(u"x", u"timestamp")), ItemFields(*info));
    AddRow(*info, id);
    // The name is captured, not the frame. By the time the fetch ends, the row may be collected,
    // dropped as read or pushed out past MaxRows; m_frames.value then gives null and the bytes are
    // ignored.
    const QString name = m_rows.Rows().back().Name;
    // One network manager is made on the first picture and shared by every later fetch.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    auto *fetch = new TPictureFetch(*m_network, info->Url, this);
    connect(fetch, &TPictureFetch::Finished, this, [this, name](const QByteArray &data) {
        if (TFrameUrl *frame = m_frames.value(name))
            frame->SetThumbnail(data, m_context.Language.Type);
    });
    return true;
}

void Tfrm_ReceiveMsg::AddRow(const TUrlInfo &info, qint64 historyId)
{
    // BeginBatch comes before the new frame exists, so its layout and painting wait with the rest
    // of the batch.
    BeginBatch();
    const QString name = m_rows.Add(info, historyId);
    auto *frame = new TFrameUrl(name, info, FriendName(m_context, info.Sender));
    frame->SetTexts(m_context.Language.Type);
    connect(frame, &TFrameUrl::TitleClicked, this, &Tfrm_ReceiveMsg::TitleClick);
    connect(frame, &TFrameUrl::FriendClicked, this, &Tfrm_ReceiveMsg::FriendClick);
    connect(frame, &TFrameUrl::CollectClicked, this, &Tfrm_ReceiveMsg::CollectClick);
    m_frames.insert(name, frame);
    InsertRow(frame);
    // DropOldest names the rows past MaxRows: the 201st row drops the oldest one, and its frame is
    // deleted. take gives null for a name with no frame, and deleting null does nothing.
    for (const QString &gone : m_rows.DropOldest(MaxRows))
        delete m_frames.take(gone);
    RowsChanged();
}

void Tfrm_ReceiveMsg::showEvent(QShowEvent *event)
{
    // The texts are reapplied on each show, so a language change since the last showing takes
    // effect.
    AssignTexts();
    TNotifyListWindow::showEvent(event);
}

void Tfrm_ReceiveMsg::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: what is unread waits for the next
    // time, and the history keeps everything.
    RemoveReadRows();
    QWidget::closeEvent(event);
}

void Tfrm_ReceiveMsg::RemoveReadRows()
{
    // The frames are deleted directly, because no click of theirs is running during a close.
    for (const QString &name : m_rows.DropRead())
        delete m_frames.take(name);
    ShowCounter();
}

void Tfrm_ReceiveMsg::RemoveFrame(const QString &name)
{
    // The frame may be the one whose click is still being handled: it goes
    // from sight now and is deleted once the click is over.
    if (TFrameUrl *frame = m_frames.take(name)) {
        frame->hide();
        frame->deleteLater();
    }
}

void Tfrm_ReceiveMsg::TitleClick(const QString &name)
{
    const TReceivedRows::Row *row = m_rows.Find(name);
    if (!row)
        return;
    // The title turns a different colour to show it was opened.
    if (TFrameUrl *frame = m_frames.value(name))
        frame->lbl_Title->SetColour(u"#993300"_s);
    Ui().OpenUrl(row->Info.Url);
    // The id is copied before MarkRead, so nothing reads through row once m_rows has changed.
    const qint64 historyId = row->HistoryId;
    m_rows.MarkRead(name);
    if (TReceivedHistory *history = TReceivedHistory::Of(m_context.Hub))
        history->MarkRead(historyId);
    // RowsChanged brings the unread counter down by this row.
    RowsChanged();
}

void Tfrm_ReceiveMsg::FriendClick(const QString &name)
{
    if (const TReceivedRows::Row *row = m_rows.Find(name))
        Ui().OpenUrl(Service().WebSiteUrl + row->Info.Sender);
}

void Tfrm_ReceiveMsg::CollectClick(const QString &name)
{
    // Collect hands a row out once; a second click on the same row gets nothing and only the
    // notice.
    const std::optional<TReceivedRows::Row> row = m_rows.Collect(name);
    if (!row) {
        Ui().ShowNotice(m_context.Text(AlreadyCollectedText));
        return;
    }
    // RemoveFrame defers the delete, because this call comes from that frame's own click signal.
    RemoveFrame(name);
    if (TReceivedHistory *history = TReceivedHistory::Of(m_context.Hub))
        history->MarkRead(row->HistoryId);
    TCollectFill fill;
    // The page follows the kind of the item delivered last; a picture is
    // collected as a page of its own.
    fill.Target
        = LastKind == 1 || row->Info.Picture ? TCollectFill::Page::Brief : TCollectFill::Page::Www;
    fill.Title = row->Info.Title;
    fill.Url = row->Info.Url;
    fill.SourceJid = row->Info.SourceJid;
    OpenCollectDialog(m_context.Hub, fill);
    RowsChanged();
}

} // namespace pintaro
