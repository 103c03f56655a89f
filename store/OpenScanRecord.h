#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class ScanRecord;

// Where the scan record lives, as a store URL names it:
//   ""  or "sqlite:"            the embedded file at SqliteScanRecord::defaultPath()
//   "sqlite:PATH"              another embedded file
//   "postgresql://user[:password]@host[:port]/db"
//                              a server several rigs share; readings wait in the
//                              embedded file and are forwarded from there
struct StoreLocation
{
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString path; // the embedded file
    QUrl server; // Postgres only
};

std::optional<StoreLocation> parseStoreUrl(const QString &url, QString *error);

// The URL without its password, for messages and logs.
QString displayStoreUrl(const QUrl &server);

// Opens the record a store URL names; localPath, when given, stands in for the
// default embedded file (also the queue in front of a server). Null, with error
// saying why, only for a URL that names no store. A record that could not be
// opened is still returned, not working, with error set to its errorString();
// a server out of reach is no error: the record works and its
// warningString() says why readings wait.
std::unique_ptr<ScanRecord> openScanRecord(const QString &url, QString *error,
                                           const QString &localPath = {});

// Where opening record moved a damaged embedded file aside; empty if it did
// not.
QString movedAsidePath(const ScanRecord *record);

// The random id of the rig whose embedded file record is (or fronts); empty
// for none.
QString recordRigId(const ScanRecord *record);
