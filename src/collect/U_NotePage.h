#pragma once

// The page that writes a note: a small rich-text editor with its format
// bar, keywords and recipients.

#include "collect/U_CollectPage.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

namespace pintaro {

class TNotePage : public TCollectPage
{
    Q_OBJECT
public:
    TNotePage(TAppContext &context, TCollectActions &actions, QWidget *parent);

    QRadioButton *rbtn_Note_Pub = nullptr, *rbtn_Note_Pri = nullptr;
    QTextEdit *WB = nullptr;
    // The note's format bar: bold, italic, underline, colour, list.
    QToolButton *btn_Bold = nullptr, *btn_Italic = nullptr, *btn_Underline = nullptr,
                *btn_Colour = nullptr, *btn_List = nullptr;
    QString memo_Note; // a received note's text, loaded when the page comes up
    QString memo_NoteStyle; // and its styled rendering
    QLineEdit *Edt_Note_Tag = nullptr;
    QPushButton *btn_OK = nullptr, *btn_Cancel = nullptr;

    void SetCaptions() override;
    void FocusFirstField() override;
    void SaveFromKeyboard() override;
    // Starts empty, or with the received note.
    void Entered(bool friendsShown) override;
    void SetNoteColour(const QColor &colour);
    void ToggleNoteList();
    void NoteSaveClick();
    void NoteCopyOnlyClick();
    void ClearNoteEditor();
    // Empty and private, for the next time the dialog opens.
    void Clear();

private:
    void BuildEditor();
    void ShowEditorMenu(const QPoint &at);
    QWidget *BuildFormatBar();
    void ConnectFormatBar();
    void UpdateFormatBar();
};

} // namespace pintaro
