#include "OpenScanRecord.h"

#include "ForwardingScanRecord.h"
#include "SqliteScanRecord.h"
#include "ThreadedScanRecord.h"

using namespace Qt::StringLiterals;

std::optional<StoreLocation> parseStoreUrl(const QString &url, QString *error)
{
    const QString text = url.trimmed();
    StoreLocation location;
    if (text.isEmpty() || text == u"sqlite:"_s) {
        location.path = SqliteScanRecord::defaultPath();
        return location;
    }
    if (text.startsWith(u"sqlite:"_s)) {
        location.path = text.mid(7);
        return location;
    }
    if (text.startsWith(u"postgresql://"_s) || text.startsWith(u"postgres://"_s)) {
        const QUrl server(text, QUrl::StrictMode);
        const QString database = server.path().mid(1);
        if (!server.isValid() || server.host().isEmpty() || database.isEmpty()
            || database.contains(u'/')) {
            if (error)
                *error = u"a server's store URL reads postgresql://user[:password]@host[:port]/"
                         "database; got \"%1\""_s.arg(displayStoreUrl(server));
            return std::nullopt;
        }
        location.kind = StoreLocation::Kind::Postgres;
        location.path = SqliteScanRecord::defaultPath();
        location.server = server;
        return location;
    }
    if (error)
        *error = u"a store URL starts with sqlite: or postgresql://; got \"%1\""_s.arg(
            text.section(u'@', -1));
    return std::nullopt;
}

QString displayStoreUrl(const QUrl &server)
{
    return server.toDisplayString(QUrl::RemovePassword);
}

std::unique_ptr<ScanRecord> openScanRecord(const QString &url, QString *error,
                                           const QString &localPath)
{
    const std::optional<StoreLocation> location = parseStoreUrl(url, error);
    if (!location)
        return nullptr;
    const bool defaultFile = location->path == SqliteScanRecord::defaultPath();
    const QString path = !localPath.isEmpty() && defaultFile ? localPath : location->path;
    auto local = std::make_unique<ThreadedScanRecord>(path);
    const bool opened = local->open();
    if (error)
        *error = opened ? QString() : local->errorString();
    // Without its file a rig has nowhere to keep readings while the server is
    // away: it forwards only from a working one.
    if (location->kind == StoreLocation::Kind::Sqlite || !opened)
        return local;
    return std::make_unique<ForwardingScanRecord>(std::move(local), path, location->server);
}

namespace {

// The record that writes the embedded file, also behind a forwarding one.
const ScanRecord *embeddedRecord(const ScanRecord *record)
{
    if (const auto *forwarding = qobject_cast<const ForwardingScanRecord *>(record))
        return &forwarding->local();
    return record;
}

} // namespace

QString movedAsidePath(const ScanRecord *record)
{
    const ScanRecord *embedded = embeddedRecord(record);
    if (const auto *threaded = qobject_cast<const ThreadedScanRecord *>(embedded))
        return threaded->movedAsidePath();
    if (const auto *local = qobject_cast<const SqliteScanRecord *>(embedded))
        return local->movedAsidePath();
    return {};
}

QString recordRigId(const ScanRecord *record)
{
    const ScanRecord *embedded = embeddedRecord(record);
    if (const auto *threaded = qobject_cast<const ThreadedScanRecord *>(embedded))
        return threaded->rigId();
    if (const auto *local = qobject_cast<const SqliteScanRecord *>(embedded))
        return local->rigId();
    return {};
}
