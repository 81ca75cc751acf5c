#pragma once

// The account's own database, beside its cached lists in the account
// folder: what the service does not keep for the client — requests that
// wait to go out, what friends sent, the index that finds saved items.
// One SQLite file per account, readable by its owner only, written ahead
// (WAL) so a crash never leaves half a change.
//
// Each feature keeps its tables under its own name and schema version and
// brings them up to date itself (EnsureSchema); the store only opens the
// file, runs the steps in transactions and remembers the versions.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace pintaro {

class TAccountStore
{
public:
    static constexpr auto FileName = u"account.sqlite";

    TAccountStore();
    ~TAccountStore();
    TAccountStore(const TAccountStore &) = delete;
    TAccountStore &operator=(const TAccountStore &) = delete;

    // Opens (creating it when new) the database of an account folder. The
    // store of the same folder stays open as it is; another one is closed
    // first. False when the file cannot be opened; LastError says why.
    bool Open(const QString &accountFolder);
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    QString LastError() const { return m_error; }

    // The connection, for the user-interface thread that opened it.
    QSqlDatabase Database() const;

    // Brings a feature's tables to the newest of its schema versions:
    // steps[i] holds the statements that take version i to i + 1. Each step
    // runs in one transaction and records its version in the same one, so
    // a step either happened whole or not at all. False when a step failed
    // (the version stays where the last good step left it).
    bool EnsureSchema(const QString &feature, const QList<QStringList> &steps);
    // 0 when the feature has no tables yet.
    int SchemaVersion(const QString &feature) const;

    // Runs statements in one transaction; false (all undone) when one fails.
    bool RunInTransaction(const QStringList &statements);

private:
    bool Prepare();

    QString m_connection;
    QString m_path;
    QString m_error;
};

} // namespace pintaro
