#pragma once

// The received-items window: one row per brief or www item or picture a
// friend sent, in order of arrival, with the unread counter; collecting a
// row opens the collect dialog for it and the row goes at once.
// Closing the window hides it: the unread rows stay, and every row is in the
// received history as well.

#include "foundation/Stanza.h"
#include "notify/ReceivedRows.h"
#include "notify/U_NotifyListWindow.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QNetworkAccessManager;

namespace pintaro {

class TAppContext;
class TRowLink;

class TFrameUrl : public QWidget
{
    Q_OBJECT
public:
    TFrameUrl(const QString &name, const TUrlInfo &info, const QString &friendName,
        QWidget *parent = nullptr);

    TRowLink *lbl_Title;
    QLabel *lbl_From; // "from" before the friend's name
    TRowLink *lbl_JId;
    QLabel *lbl_TimeStamp;
    TRowLink *lbl_Collect;
    QLabel *img_Thumb = nullptr; // pictures only

    void SetTexts(int languageType);
    // The picture's bytes as fetched; a text in place of the thumbnail when
    // they are no picture the program reads.
    void SetThumbnail(const QByteArray &data, int languageType);

signals:
    void TitleClicked(const QString &name);
    void FriendClicked(const QString &name);
    void CollectClicked(const QString &name);
};

class Tfrm_ReceiveMsg : public TNotifyListWindow
{
    Q_OBJECT
public:
    // Rows kept, however many arrive unread: past that the oldest leave the
    // window (the received history, on the tray menu, keeps every one).
    static constexpr int MaxRows = 200;

    explicit Tfrm_ReceiveMsg(TAppContext &context);

    // A pushed brief or www share; a new row. False when the stanza gave
    // none.
    bool Receive(const TStanza &stanza);
    // A pushed picture: a row with its thumbnail, fetched from the service.
    bool ReceivePicture(const TStanza &stanza);
    int LastKind = 1; // 1: the last item was a brief, 0: a www item

    const TReceivedRows &Rows() const { return m_rows; }
    TFrameUrl *Frame(const QString &name) const { return m_frames.value(name); }
    int RowTotal() const override { return m_rows.Count(); }
    int UnreadRows() const override { return m_rows.Unread(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AssignTexts();
    void TitleClick(const QString &name);
    void FriendClick(const QString &name);
    void CollectClick(const QString &name);
    void AddRow(const TUrlInfo &info, qint64 historyId);
    void RemoveReadRows();
    void BeginBatch();
    void EndBatch();

    void RemoveFrame(const QString &name);

    TReceivedRows m_rows;
    QHash<QString, TFrameUrl *> m_frames;
    bool m_batching = false;
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace pintaro
