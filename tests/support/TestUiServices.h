#pragma once

// UI services for tests: records what the program shows and opens, answers
// questions and file dialogs from lists set beforehand, and puts back the
// services that were installed before when it goes out of scope.

#include "session/UiServices.h"

#include <QStringList>

namespace testsupport {

class TestUiServices : public pintaro::UiServices
{
public:
    TestUiServices()
        : m_scope(*this)
    {
    }

    QStringList notices; // every notice text, in order
    QString updateUrl; // the address of the last update offer
    QString updateVersion; // and the version it offered
    QStringList infoBoxes; // "caption|text"
    QStringList questions; // "caption|text"
    QStringList urls; // addresses opened
    int quits = 0;
    int restarts = 0;
    QList<bool> answers; // for AskYesNo, first first; "no" when empty
    QStringList fileNames; // for the file dialogs, first first; "" when empty

    void ShowNotice(
        const QString &text, const QString &url = {}, const QString &version = {}) override
    {
        notices << text;
        if (!url.isEmpty()) {
            updateUrl = url;
            updateVersion = version;
        }
    }
    void InfoBox(const QString &caption, const QString &text) override
    {
        infoBoxes << caption + QLatin1Char('|') + text;
    }
    bool AskYesNo(const QString &caption, const QString &text) override
    {
        questions << caption + QLatin1Char('|') + text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QString OpenFileName(const QString &, const QString &, const QString &) override
    {
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString SaveFileName(const QString &, const QString &, const QString &) override
    {
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    bool OpenUrl(const QString &url) override
    {
        urls << url;
        return true;
    }
    void Quit() override { ++quits; }
    void RestartIntoUpdate() override { ++restarts; }

private:
    pintaro::ScopedUiServices m_scope;
};

} // namespace testsupport
