#pragma once

// The page that collects a bookmark into one of the account's groups; the
// same page serves the collected pages ("Brief") and the navigation sites
// ("Www").

#include "collect/U_GroupGridPage.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace pintaro {

class TLinkLabel;

class TBookmarkPage : public TGroupGridPage
{
    Q_OBJECT
public:
    TBookmarkPage(TAppContext &context, TCollectActions &actions, bool brief, QWidget *parent);

    QRadioButton *Pub = nullptr, *Pri = nullptr;
    QLineEdit *Name = nullptr, *Url = nullptr, *Tag = nullptr;
    QLabel *GridCaption = nullptr;
    TLinkLabel *AddGroup = nullptr;
    QTableWidget *Grid = nullptr;

    void SetCaptions() override;
    void Entered(bool friendsShown) override;
    void SaveFromGrid(int row, int column) override;
    // Sends the bookmark to the recipients without saving it.
    void CopyOnlyClick();
    // A new group of this page's kind, made in the group dialog.
    void AddGroupClick();
    // Empty and public, for the next time the dialog opens.
    void Clear();
    // What was typed when saving: name, address, keywords, recipients.
    void Refill(const QStringList &fields, bool isPublic);

protected:
    QTableWidget *GroupGrid() const override { return Grid; }
    QLineEdit *NameField() const override { return Name; }
    QLineEdit *AddressField() const override { return Url; }

private:
    void BuildFields(QGridLayout *form);
    void SetTabOrder();

    const bool m_brief;
};

} // namespace pintaro
