#include "ScanOptions.h"

#include "NumberText.h"
#include "OpenScanRecord.h"
#include "ScanTerm.h"
#include "ScanZero.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Far beyond any scan, and well inside what a millisecond count can hold.
constexpr double kLongestDurationMs = 1e13;
} // namespace

ScanOptionsParser::ScanOptionsParser()
    : m_port(u"port"_s, u"Scan on port 1 or 2, the devices set in the window's settings."_s,
             u"1|2"_s)
    , m_device(u"device"_s, u"Scan on this serial device (/dev/ttyUSB0, COM3)."_s, u"path"_s)
    , m_demo(u"demo"_s, u"Scan the built-in simulated scanner."_s)
    , m_range(u"range"_s, u"Channels to scan: first-last (0-19) or one channel (5); 0 to 99."_s,
              u"channels"_s, u"0"_s)
    , m_term(u"term"_s,
             u"Seconds between two ticks of the scan (default 1); below 0.2 counts as 0.2."_s,
             u"seconds"_s, u"1"_s)
    , m_settleTolerance(u"settle-tolerance"_s,
                        u"Check that each reading has settled: query the channel again until two "
                        "replies in a row differ by at most this much, in the scan's unit. A "
                        "reading that does not settle within the tick is kept and marked."_s,
                        u"value"_s)
    , m_settleMax(u"settle-max"_s,
                  u"With --settle-tolerance: at most this many further queries per reading "
                  "(default 3)."_s,
                  u"n"_s, u"3"_s)
    , m_passes(u"passes"_s, u"End after this many passes over the range."_s, u"n"_s)
    , m_duration(u"duration"_s, u"End after this long: 30s, 10m, 8h, 2d or seconds."_s, u"time"_s)
    , m_zeroPasses(u"zero-passes"_s,
                   u"Zero on the first n passes before recording: with the reference pressure "
                   "applied, their mean is one offset per channel, subtracted in the CSV. "
                   "These passes are left out of --out, --csv and --passes; the record keeps "
                   "them and the offsets. A channel with a failed reading in them gets no "
                   "offset."_s,
                   u"n"_s)
    , m_out(u"out"_s,
            u"Write the results to this file (the window's result file format) at the end, "
            "also when ended by Ctrl+C, SIGTERM or SIGHUP."_s,
            u"file"_s)
    , m_csv(u"csv"_s,
            u"Also write the results as CSV with each pass's time, at the same moments as --out; "
            "- writes it to standard output."_s,
            u"file"_s)
    , m_store(u"store"_s,
              u"Keep every reading in this record: sqlite:PATH, or "
              "postgresql://user[:password]@host[:port]/database to report to a lab's shared "
              "server (readings wait in the embedded file while it is out of reach). "
              "Default: the embedded file the window uses, whose Scan History lists the scan. "
              "A password given here is visible to every user in the process list: leave it "
              "out and put it in ~/.pgpass (mode 0600). Scans deleted on the server are sent "
              "again at the rig's next run while its own file still holds them."_s,
              u"url"_s)
    , m_names(u"channel-names"_s,
              u"Name the channels for the record and the CSV header (\"Ch 03 Inlet static\"): "
              "a UTF-8 text file of lines channel,name,note (tab-separated also read; "
              "the note may be left out; blank lines, lines starting with # and a first line "
              "starting with \"channel\" are skipped). Names are cut to %1 characters, notes "
              "to %2. The result file (--out) keeps \"Ch NN\"."_s.arg(ChannelNames::kMaxNameLength)
                  .arg(ChannelNames::kMaxNoteLength),
              u"file"_s)
    , m_quiet(u"quiet"_s, u"No progress; only errors."_s)
    , m_verbose(u"verbose"_s, u"Log every byte on the line to stderr, with times."_s)
    , m_help(QStringList { u"h"_s, u"help"_s }, u"Show this help and exit."_s)
    , m_version(QStringList { u"v"_s, u"version"_s }, u"Show the version and exit."_s)
    , m_listPorts(u"list-ports"_s,
                  u"List the serial devices present, by their stable /dev/serial/by-id/ name "
                  "where they have one, and exit."_s)
{
    m_parser.setApplicationDescription(
        u"Scans a VESTRA-IP pressure scanner without a window.\n\n"
        "Without --passes or --duration the scan goes on until Ctrl+C, SIGTERM or SIGHUP.\n"
        "Exit codes: 0 done, 1 bad arguments, 2 the port could not be opened, "
        "3 the results could not be saved, 4 the line to the scanner was lost "
        "(what was taken is saved), 5 the record could not keep some readings."_s);
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption *option :
         { &m_port, &m_device, &m_demo, &m_range, &m_term, &m_settleTolerance, &m_settleMax,
           &m_passes, &m_duration, &m_zeroPasses, &m_out, &m_csv, &m_store, &m_names, &m_quiet,
           &m_verbose, &m_help, &m_version, &m_listPorts })
        m_parser.addOption(*option);
}

QString ScanOptionsParser::helpText() const
{
    return m_parser.helpText();
}

bool ScanOptionsParser::fail(const QString &message)
{
    m_error = message;
    return false;
}

std::optional<std::chrono::milliseconds> ScanOptionsParser::durationFromText(const QString &text)
{
    static const QRegularExpression pattern(u"^\\s*(\\d+(?:\\.\\d+)?)\\s*([smhd]?)\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2);
    const double seconds = unit == u"d"_s ? 86400 : unit == u"h"_s ? 3600 : unit == u"m"_s ? 60 : 1;
    const double ms = std::nearbyint(match.captured(1).toDouble() * seconds * 1000);
    if (!(ms >= 1 && ms <= kLongestDurationMs))
        return std::nullopt;
    return std::chrono::milliseconds(qint64(ms));
}

bool ScanOptionsParser::readRange(const QString &text)
{
    static const QRegularExpression pattern(u"^\\s*(\\d{1,3})\\s*(?:-\\s*(\\d{1,3})\\s*)?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    const QString expected = u"--range takes first-last (0-19) or one channel (5), "
                             "channels %1 to %2; got \"%3\""_s.arg(ScanOptions::kFirstChannel)
                                 .arg(ScanOptions::kLastChannel)
                                 .arg(text);
    if (!match.hasMatch())
        return fail(expected);
    const int start = match.captured(1).toInt();
    const int end = match.hasCaptured(2) ? match.captured(2).toInt() : start;
    if (start < ScanOptions::kFirstChannel || end > ScanOptions::kLastChannel)
        return fail(expected);
    if (end < start)
        return fail(
            u"--range: the first channel must not lie above the last; got \"%1\""_s.arg(text));
    m_options.startCh = start;
    m_options.endCh = end;
    return true;
}

bool ScanOptionsParser::readTerm(const QString &text)
{
    double term = 0;
    if (!wholeNumberFromText(text, &term) || !std::isfinite(term))
        return fail(u"--term takes a number of seconds; got \"%1\""_s.arg(text));
    const std::optional<std::chrono::milliseconds> period = scanPeriodFor(term);
    if (!period)
        return fail(u"--term is too long: at most %1 seconds"_s.arg(longestTermSeconds()));
    m_options.period = *period;
    return true;
}

bool ScanOptionsParser::readNames(const QString &path)
{
    if (path.trimmed().isEmpty())
        return fail(u"--channel-names takes the path of a file of lines channel,name,note"_s);
    QFile file(path);
    // Read no further than a names file can be: a device or a huge file
    // given by mistake is turned down, not read whole.
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"--channel-names: cannot read %1: %2"_s.arg(path, file.errorString()));
    const QByteArray bytes = file.read(ChannelNames::kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(u"--channel-names: cannot read %1: %2"_s.arg(path, file.errorString()));
    QString error;
    const std::optional<ChannelNames> names = ChannelNames::fromCsv(bytes, &error);
    if (!names)
        return fail(u"--channel-names: %1: %2"_s.arg(path, error));
    m_options.names = *names;
    return true;
}

bool ScanOptionsParser::readSettleCheck()
{
    if (!m_parser.isSet(m_settleTolerance)) {
        if (m_parser.isSet(m_settleMax))
            return fail(u"--settle-max needs --settle-tolerance"_s);
        return true;
    }
    const QString text = m_parser.value(m_settleTolerance);
    double tolerance = 0;
    if (!wholeNumberFromText(text, &tolerance) || !std::isfinite(tolerance) || tolerance < 0)
        return fail(u"--settle-tolerance takes a number from 0; got \"%1\""_s.arg(text));
    const QString maxText = m_parser.value(m_settleMax);
    bool ok = false;
    const int most = maxText.trimmed().toInt(&ok);
    if (!ok || most < 1 || most > SettleCheck::kMostExtraQueries)
        return fail(u"--settle-max takes a whole number from 1 to %1; got \"%2\""_s
                        .arg(SettleCheck::kMostExtraQueries)
                        .arg(maxText));
    m_options.settle.on = true;
    m_options.settle.tolerance = tolerance;
    m_options.settle.maxExtraQueries = most;
    return true;
}

bool ScanOptionsParser::parse(const QStringList &arguments)
{
    m_options = {};
    m_error.clear();
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    if (!m_parser.positionalArguments().isEmpty())
        return fail(u"unexpected argument \"%1\""_s.arg(m_parser.positionalArguments().first()));
    if (m_parser.isSet(m_help)) {
        m_options.action = ScanOptions::Action::Help;
        return true;
    }
    if (m_parser.isSet(m_version)) {
        m_options.action = ScanOptions::Action::Version;
        return true;
    }
    if (m_parser.isSet(m_listPorts)) {
        m_options.action = ScanOptions::Action::ListPorts;
        return true;
    }

    const int sources
        = int(m_parser.isSet(m_port)) + int(m_parser.isSet(m_device)) + int(m_parser.isSet(m_demo));
    if (sources == 0)
        return fail(u"say where the scanner is: --port 1|2, --device PATH or --demo"_s);
    if (sources > 1)
        return fail(u"--port, --device and --demo exclude each other"_s);
    if (m_parser.isSet(m_port)) {
        const QString port = m_parser.value(m_port).trimmed();
        if (port != u"1"_s && port != u"2"_s)
            return fail(u"--port takes 1 or 2; got \"%1\""_s.arg(m_parser.value(m_port)));
        m_options.port = port.toInt();
    }
    if (m_parser.isSet(m_device)) {
        m_options.device = m_parser.value(m_device).trimmed();
        if (m_options.device.isEmpty())
            return fail(u"--device takes the path of a serial device"_s);
    }
    m_options.demo = m_parser.isSet(m_demo);

    if (!readRange(m_parser.value(m_range)) || !readTerm(m_parser.value(m_term))
        || !readSettleCheck())
        return false;

    if (m_parser.isSet(m_passes)) {
        bool ok = false;
        const QString text = m_parser.value(m_passes);
        m_options.passes = text.trimmed().toInt(&ok);
        if (!ok || m_options.passes < 1)
            return fail(u"--passes takes a whole number from 1; got \"%1\""_s.arg(text));
    }
    if (m_parser.isSet(m_duration)) {
        const QString text = m_parser.value(m_duration);
        const auto duration = durationFromText(text);
        if (!duration)
            return fail(u"--duration takes a time above zero such as 30s, 10m, 8h, 2d or "
                        "seconds; got \"%1\""_s.arg(text));
        m_options.duration = *duration;
    }

    if (m_parser.isSet(m_zeroPasses)) {
        bool ok = false;
        const QString text = m_parser.value(m_zeroPasses);
        m_options.zeroPasses = text.trimmed().toInt(&ok);
        if (!ok || m_options.zeroPasses < 1 || m_options.zeroPasses > ScanZero::kMaxPasses)
            return fail(u"--zero-passes takes a whole number from 1 to %1; got \"%2\""_s.arg(
                QString::number(ScanZero::kMaxPasses), text));
    }

    m_options.outFile = m_parser.value(m_out).trimmed();
    if (m_parser.isSet(m_out) && m_options.outFile.isEmpty())
        return fail(u"--out takes the path of the file to write"_s);
    m_options.csvFile = m_parser.value(m_csv).trimmed();
    if (m_parser.isSet(m_csv) && m_options.csvFile.isEmpty())
        return fail(u"--csv takes the path of the file to write"_s);
    // Both would be written to the one file, the second over the first.
    if (!m_options.outFile.isEmpty() && !m_options.csvFile.isEmpty()
        && QFileInfo(m_options.outFile).absoluteFilePath()
            == QFileInfo(m_options.csvFile).absoluteFilePath())
        return fail(u"--out and --csv name the same file %1"_s.arg(m_options.outFile));
    m_options.storeUrl = m_parser.value(m_store).trimmed();
    QString storeError;
    if (m_parser.isSet(m_store)
        && (m_options.storeUrl.isEmpty() || !parseStoreUrl(m_options.storeUrl, &storeError)))
        return fail(
            u"--store: "_s
            + (storeError.isEmpty() ? u"takes sqlite:PATH or postgresql://..."_s : storeError));

    if (m_parser.isSet(m_names) && !readNames(m_parser.value(m_names)))
        return false;

    m_options.quiet = m_parser.isSet(m_quiet);
    m_options.verbose = m_parser.isSet(m_verbose);
    if (m_options.quiet && m_options.verbose)
        return fail(u"--quiet and --verbose exclude each other"_s);
    return true;
}
