/*
 * Builds the note page: privacy buttons, a format bar, a rich-text editor, keywords, a share block
 * and Save and Cancel. The format bar merges character formats into the editor's cursor, and
 * UpdateFormatBar keeps its checked states in step on every format or cursor change. Entered loads
 * a received note, its styled HTML first and else its plain text, while Clear resets the page for
 * the next opening. Both save paths check the recipients first, send the plain text without
 * picture marks together with the HTML, and close the page only when the action reports success.
 */
#include "collect/U_NotePage.h"

#include "collect/CollectActions.h"
#include "collect/CollectTexts.h"
#include "collect/U_ShareBlock.h"
#include "session/AppContext.h"
#include "session/U_PlainText.h"

#include <QtGui/QShortcut>
#include <QtGui/QTextList>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace pintaro {

using namespace Qt::StringLiterals;
namespace ct = collecttext;

namespace {

    // The colours of the format bar.
    struct NoteColour
    {
        QRgb Rgb;
        TBiText Name;
    };
    // SetCaptions names the colour menu's actions by position in this array, so the two must keep
    // the same order.
    constexpr NoteColour NoteColours[] = {
        { 0x000000, { u"黑色", u"Black" } },
        { 0xCC0000, { u"红色", u"Red" } },
        { 0xE69138, { u"橙色", u"Orange" } },
        { 0x38761D, { u"绿色", u"Green" } },
        { 0x0B5394, { u"蓝色", u"Blue" } },
        { 0x674EA7, { u"紫色", u"Purple" } },
        { 0x666666, { u"灰色", u"Grey" } },
    };
    constexpr TBiText BoldHint { u"粗体 (Ctrl+B)", u"Bold (Ctrl+B)" };
    constexpr TBiText ItalicHint { u"斜体 (Ctrl+I)", u"Italic (Ctrl+I)" };
    constexpr TBiText UnderlineHint { u"下划线 (Ctrl+U)", u"Underline (Ctrl+U)" };
    constexpr TBiText ColourHint { u"文字颜色", u"Text colour" };
    constexpr TBiText ListHint { u"项目列表", u"Bulleted list" };

    // The editor's text without the marks that stand for its pictures.
    QString EditorText(const QTextEdit *editor)
    {
        // Each embedded picture stands in toPlainText as U+FFFC; removing that character leaves
        // only the written text.
        return editor->toPlainText().remove(QChar::ObjectReplacementCharacter);
    }

} // namespace

TNotePage::TNotePage(TAppContext &context, TCollectActions &actions, QWidget *parent)
    : TCollectPage(context, actions, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto *privacy = new QHBoxLayout;
    rbtn_Note_Pub = new QRadioButton(this);
    rbtn_Note_Pri = new QRadioButton(this);
    // Private is the default, and Clear returns to it.
    rbtn_Note_Pri->setChecked(true);
    privacy->addWidget(rbtn_Note_Pub);
    privacy->addWidget(rbtn_Note_Pri);
    privacy->addStretch(1);
    column->addLayout(privacy);
    // The format bar must be built before the editor: BuildEditor ties its shortcuts to btn_Bold,
    // btn_Italic and btn_Underline, which are null until then.
    column->addWidget(BuildFormatBar());
    BuildEditor();
    column->addWidget(WB, 2);
    auto *tagRow = new QHBoxLayout;
    // SetCaptions finds this label again by the same object name, so the two strings must match.
    auto *tagLabel = Caption(u"noteTagCaption"_s);
    Edt_Note_Tag = new QLineEdit(this);
    tagRow->addWidget(tagLabel);
    tagRow->addWidget(Edt_Note_Tag, 1);
    column->addLayout(tagRow);
    Share = new TShareBlock(context, true, this);
    column->addWidget(Share, 2);
    auto *buttons = new QHBoxLayout;
    btn_OK = new QPushButton(this);
    btn_Cancel = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    column->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, &TNotePage::NoteSaveClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &TNotePage::CloseRequested);
    connect(Share->CopyOnly, &QPushButton::clicked, this, &TNotePage::NoteCopyOnlyClick);
}

void TNotePage::BuildEditor()
{
    WB = new QTextEdit(this);
    WB->setAcceptRichText(true);
    // A friend's note comes here with its markup: it names no file or
    // address that the editor would then read.
    RefuseResources(WB);
    // Tab moves the focus on instead of typing a tab into the note.
    WB->setTabChangesFocus(true);
    WB->setContextMenuPolicy(Qt::CustomContextMenu);
    WB->setMinimumHeight(90);
    connect(WB, &QWidget::customContextMenuRequested, this, &TNotePage::ShowEditorMenu);
    const struct
    {
        QKeyCombination Keys;
        QToolButton *Button;
    } shortcuts[] = { { Qt::CTRL | Qt::Key_B, btn_Bold }, { Qt::CTRL | Qt::Key_I, btn_Italic },
        { Qt::CTRL | Qt::Key_U, btn_Underline } };
    for (const auto &s : shortcuts) {
        auto *shortcut = new QShortcut(QKeySequence(s.Keys), WB);
        // WidgetShortcut makes the keys act only while the editor has the focus; click() toggles
        // the checkable button, so a shortcut runs the same clicked handler as a mouse press.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, s.Button, &QToolButton::click);
    }
    // Moving the cursor and changing the format both refresh the bar, so its buttons always show
    // the state at the cursor.
    connect(WB, &QTextEdit::currentCharFormatChanged, this, &TNotePage::UpdateFormatBar);
    connect(WB, &QTextEdit::cursorPositionChanged, this, &TNotePage::UpdateFormatBar);
}

void TNotePage::ShowEditorMenu(const QPoint &at)
{
    // The menu lives on the stack and exec blocks until it closes, so its actions are gone before
    // the function returns.
    QMenu menu(WB);
    const auto add = [&](const TBiText &text, auto action) {
        connect(menu.addAction(Text(text)), &QAction::triggered, WB, action);
    };
    add({ u"撤销(&U)", u"&Undo" }, [this] { WB->undo(); });
    menu.addSeparator();
    add({ u"剪切(&T)", u"Cu&t" }, [this] { WB->cut(); });
    add({ u"复制(&C)", u"&Copy" }, [this] { WB->copy(); });
    add({ u"粘贴(&P)", u"&Paste" }, [this] { WB->paste(); });
    // Delete empties the whole editor: everything is selected first and then removed.
    add({ u"删除(&D)", u"&Delete" }, [this] {
        WB->selectAll();
        WB->textCursor().removeSelectedText();
    });
    menu.addSeparator();
    add({ u"全选(&A)", u"Select &All" }, [this] { WB->selectAll(); });
    menu.exec(WB->mapToGlobal(at));
}

QWidget *TNotePage::BuildFormatBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Each button's face shows its own effect; style changes a copy of the button's font before it
    // is set back.
    const auto button = [&](const QString &face, auto style) {
        auto *b = new QToolButton(bar);
        b->setText(face);
        b->setAutoRaise(true);
        // TabFocus keeps a mouse click on a button from taking the focus away from the editor.
        b->setFocusPolicy(Qt::TabFocus);
        QFont f = b->font();
        style(f);
        b->setFont(f);
        row->addWidget(b);
        return b;
    };
    btn_Bold = button(u"B"_s, [](QFont &f) { f.setBold(true); });
    btn_Italic = button(u"I"_s, [](QFont &f) { f.setItalic(true); });
    btn_Underline = button(u"U"_s, [](QFont &f) { f.setUnderline(true); });
    // The colour button is not checkable; it opens the colour menu.
    btn_Colour = button(u"A"_s, [](QFont &f) { f.setBold(true); });
    btn_List = button(u"\u2022\u2261"_s, [](QFont &) {});
    for (QToolButton *b : { btn_Bold, btn_Italic, btn_Underline, btn_List })
        b->setCheckable(true);
    row->addStretch(1);
    ConnectFormatBar();
    return bar;
}

void TNotePage::ConnectFormatBar()
{
    // The buttons act on the selection, or on what is typed next.
    const auto merge = [this](const std::function<void(QTextCharFormat &)> &change) {
        QTextCharFormat format;
        change(format);
        WB->mergeCurrentCharFormat(format);
        WB->setFocus(Qt::OtherFocusReason);
    };
    // clicked passes the new checked state: the first click on an unchecked Bold gives true and
    // the weight becomes Bold.
    connect(btn_Bold, &QToolButton::clicked, this, [merge](bool on) {
        merge([on](QTextCharFormat &f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(btn_Italic, &QToolButton::clicked, this,
        [merge](bool on) { merge([on](QTextCharFormat &f) { f.setFontItalic(on); }); });
    connect(btn_Underline, &QToolButton::clicked, this,
        [merge](bool on) { merge([on](QTextCharFormat &f) { f.setFontUnderline(on); }); });
    connect(btn_List, &QToolButton::clicked, this, &TNotePage::ToggleNoteList);

    auto *colours = new QMenu(btn_Colour);
    for (const NoteColour &c : NoteColours) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(c.Rgb));
        // The actions start without text; SetCaptions names them in the current language.
        QAction *action = colours->addAction(QIcon(swatch), QString());
        action->setData(QVariant::fromValue(QColor::fromRgb(c.Rgb)));
        connect(action, &QAction::triggered, this,
            [this, rgb = c.Rgb] { SetNoteColour(QColor::fromRgb(rgb)); });
    }
    btn_Colour->setMenu(colours);
    // InstantPopup opens the menu as soon as the button is pressed.
    btn_Colour->setPopupMode(QToolButton::InstantPopup);
}

void TNotePage::SetNoteColour(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    WB->mergeCurrentCharFormat(format);
    WB->setFocus(Qt::OtherFocusReason);
}

void TNotePage::ToggleNoteList()
{
    QTextCursor cursor = WB->textCursor();
    cursor.beginEditBlock();
    // Inside a list, the cursor's block leaves it and its indent goes back to zero; otherwise a
    // disc list starts at that block. The edit block makes either change one undo step.
    if (QTextList *list = cursor.currentList()) {
        // Out of the list: the block goes back to a plain paragraph.
        list->remove(cursor.block());
        QTextBlockFormat plain = cursor.blockFormat();
        plain.setIndent(0);
        cursor.setBlockFormat(plain);
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
    cursor.endEditBlock();
    UpdateFormatBar();
    WB->setFocus(Qt::OtherFocusReason);
}

void TNotePage::UpdateFormatBar()
{
    const QTextCharFormat format = WB->currentCharFormat();
    // The test is at least Bold, so heavier weights also show the button as checked.
    btn_Bold->setChecked(format.fontWeight() >= QFont::Bold);
    btn_Italic->setChecked(format.fontItalic());
    btn_Underline->setChecked(format.fontUnderline());
    btn_List->setChecked(WB->textCursor().currentList() != nullptr);
}

void TNotePage::SetCaptions()
{
    rbtn_Note_Pub->setText(Text(ct::Public));
    rbtn_Note_Pri->setText(Text(ct::Private));
    findChild<QLabel *>(u"noteTagCaption"_s)->setText(Text(ct::Keywords).trimmed());
    Edt_Note_Tag->setPlaceholderText(Text(ct::KeywordPlaceholder));
    Share->SetCaptions();
    btn_Bold->setToolTip(Text(BoldHint));
    btn_Italic->setToolTip(Text(ItalicHint));
    btn_Underline->setToolTip(Text(UnderlineHint));
    btn_Colour->setToolTip(Text(ColourHint));
    btn_List->setToolTip(Text(ListHint));
    const QList<QAction *> colourActions = btn_Colour->menu()->actions();
    // Bounded by both sizes, so a menu and an array of different lengths cannot index past either
    // one.
    for (qsizetype i = 0; i < colourActions.size() && i < qsizetype(std::size(NoteColours)); ++i)
        colourActions[i]->setText(Text(NoteColours[i].Name));
    btn_OK->setText(Text(ct::Save));
    btn_Cancel->setText(Text(ct::Cancel));
}

void TNotePage::FocusFirstField()
{
    WB->setFocus(Qt::OtherFocusReason);
}

void TNotePage::SaveFromKeyboard()
{
    NoteSaveClick();
}

void TNotePage::Entered(bool friendsShown)
{
    TCollectPage::Entered(friendsShown);
    // The editor is emptied each time the page comes up, so afterwards it holds only the received
    // note, if there is one.
    ClearNoteEditor();
    // The received text is text: "a<b and c>d" keeps its brackets.
    if (!memo_NoteStyle.trimmed().isEmpty())
        WB->setHtml(memo_NoteStyle);
    else if (!memo_Note.isEmpty())
        WB->setPlainText(memo_Note);
}

void TNotePage::ClearNoteEditor()
{
    WB->clear();
    // Resetting the character format keeps a weight or colour left from the last note out of new
    // typing.
    WB->setCurrentCharFormat(QTextCharFormat());
}

void TNotePage::Clear()
{
    Edt_Note_Tag->clear();
    rbtn_Note_Pri->setChecked(true);
    ClearNoteEditor();
    memo_Note.clear();
    memo_NoteStyle.clear();
    // Of the share block, only the recipient field is cleared here.
    Share->SendTo->clear();
}

void TNotePage::NoteSaveClick()
{
    // A refused recipient list leaves the page open with everything as it was typed.
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    // The note goes out as plain text and as HTML along with its keywords and privacy; the page
    // asks to close only when SaveNote returns true.
    if (Actions.SaveNote(EditorText(WB), WB->toHtml(), Edt_Note_Tag->text(),
            rbtn_Note_Pub->isChecked(), Share->SendTo->text()))
        emit CloseRequested();
}

void TNotePage::NoteCopyOnlyClick()
{
    if (!RecipientsAccepted(Share->SendTo->text()))
        return;
    // The copy sends the text, the HTML and the recipients only; keywords and privacy do not go
    // with it.
    if (Actions.CopyNoteOnly(EditorText(WB), WB->toHtml(), Share->SendTo->text()))
        emit CloseRequested();
}

} // namespace pintaro
