// Runs every benchmark harness as fresh processes, ours and the baselines in
// turn, and prints one table: figure, ours, the bare baseline, the floor
// window where there is one, the ratio to each, goal.
//
//   bench_run [--quick] [--runs N] [--only startup,receive,linerate,idle,send,encoder]
//
// Expects the harnesses next to itself and a display (scripts/bench.sh
// starts Xvfb when there is none).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchclock.h"

namespace {

using TFigures = QMap<QString, double>;

// Harnesses are looked up in this program's own folder, whatever the working directory.
QString Dir() { return QCoreApplication::applicationDirPath(); }

// Runs a harness and reads its last "key=value ..." line.
TFigures Run(const QString &program, QStringList args, bool since = false)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Appends the current monotonic reading, taken just before the child is started, as the
    // --since value.
    if (since)
        args << QStringLiteral("--since") << QString::number(Bench::MonotonicNs());
    p.start(Dir() + '/' + program, args);
    // A harness that runs past 30 minutes or exits non-zero gives an empty map, and reading any
    // figure from it then yields 0.
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(' ')));
        return {};
    }
    TFigures out;
    // Only the last output line counts: "startup_ms=12.5 rss_kb=40960" gives startup_ms 12.5 and
    // rss_kb 40960. Trimming first keeps a trailing newline from making that line empty.
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &field : lines.last().split(' ')) {
        const int eq = field.indexOf('=');
        // Fields with no '=' or with nothing before it are skipped.
        if (eq > 0)
            out[QString::fromLatin1(field.left(eq))] = field.mid(eq + 1).toDouble();
    }
    return out;
}

double Median(std::vector<double> v)
{
    // An empty set gives 0; an even count averages the middle two, so {1, 3, 5, 7} gives 4.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TRow {
    QString figure, ours, baseline, ratio, goal;
    // Stays a dash unless Add gets a floor or the caller sets it, so rows without a floor window
    // print "-" there.
    QString floor = QStringLiteral("-"), floorRatio = QStringLiteral("-");
};
// Filled by the figure functions in the order main calls them, and printed once by Print.
std::vector<TRow> Rows;

QString Num(double v, int decimals) { return QString::number(v, 'f', decimals); }

void Add(const QString &figure, double ours, double baseline, int decimals, const QString &goal,
         double floor = -1)
{
    // Ratio of ours to the baseline: 12 against 10 gives 1.20. A zero or negative baseline gives a
    // dash, and a negative one also blanks the baseline column.
    const QString ratio = baseline > 0 ? Num(ours / baseline, 2) : QStringLiteral("-");
    TRow row{figure, Num(ours, decimals), baseline >= 0 ? Num(baseline, decimals) : QStringLiteral("-"), ratio,
             goal};
    // The default floor of -1 leaves both floor columns as dashes.
    if (floor >= 0) {
        row.floor = Num(floor, decimals);
        row.floorRatio = floor > 0 ? Num(ours / floor, 2) : QStringLiteral("-");
    }
    Rows.push_back(row);
}

QString Load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

void StartUp(int runs)
{
    std::vector<double> ms[2], kb[2];
    double widgets[2] = {0, 0};
    const QString programs[2] = {QStringLiteral("bench_startup_vorsend"), QStringLiteral("bench_startup_baseline")};
    // Run -1 is a warm-up whose figures are dropped, and each run starts ours and then the
    // baseline so the two alternate in time. A failed run adds nothing, so the median covers fewer
    // values.
    for (int r = -1; r < runs; ++r)
        for (int s = 0; s < 2; ++s) {
            const TFigures f = Run(programs[s], {}, true);
            if (r < 0 || f.isEmpty())
                continue;  // the first of each warms the caches
            ms[s].push_back(f["startup_ms"]);
            kb[s].push_back(f["rss_kb"]);
            // Only the last run's widget count is kept.
            widgets[s] = f["widgets"];
        }
    const QString n = QString::number(runs);
    Add("start-up to first painted frame, ms (median of " + n + ")", Median(ms[0]), Median(ms[1]), 1, "<= 1.15");
    // rss_kb over 1024 gives MiB; for example, 40960 becomes 40.0.
    Add("resident memory at first frame, MiB (median of " + n + ")", Median(kb[0]) / 1024, Median(kb[1]) / 1024, 1,
        "<= 1.15");
    Add("widgets in the window (all QWidget children)", widgets[0], widgets[1], 0, "same kinds");
}

void Receive(const QList<int> &counts)
{
    const QStringList modes = {"none", "hard", "info"};
    for (const QString &mode : modes)
        for (const int n : counts) {
            // The three runs differ only in the second argument, which names the window: ours,
            // baseline or floor.
            const QStringList args = {"chunks", "", "--mode", mode, "--count", QString::number(n)};
            QStringList o = args, b = args, fl = args;
            o[1] = "ours";
            b[1] = "baseline";
            fl[1] = "floor";
            const TFigures ours = Run("bench_window", o), base = Run("bench_window", b),
                           floor = Run("bench_window", fl);
            const QString label = QStringLiteral("receive, mode \"%1\", %2 chunks: CPU us per chunk")
                                      .arg(mode == "none" ? QString() : mode).arg(n);
            Add(label, ours["cpu_us_per_chunk"], base["cpu_us_per_chunk"], 1, "", floor["cpu_us_per_chunk"]);
            // Growth is reported only for the largest count. It is the last tenth's time over the
            // first tenth's, or 0 when the first tenth is missing.
            if (n == counts.last()) {
                const auto growth = [](const TFigures &f) {
                    return f["first_tenth_us"] > 0 ? f["last_tenth_us"] / f["first_tenth_us"] : 0;
                };
                TRow row{QStringLiteral("  growth: last tenth / first tenth of the %1").arg(n),
                         Num(growth(ours), 2), Num(growth(base), 2), "-", "ours <= 1.0"};
                row.floor = Num(growth(floor), 2);
                Rows.push_back(row);
                // A differing count of lines shown is only reported on stderr; the rows are kept.
                for (const TFigures *other : {&base, &floor})
                    if (ours["lines"] != (*other)["lines"])
                        std::fprintf(stderr, "mode %s: %g lines shown, a baseline %g\n", qPrintable(mode),
                                     ours["lines"], (*other)["lines"]);
            }
        }
}

void LineRate(double seconds, int repeats)
{
    const char *pages[2] = {"Memo2 page in front", "RichEdit2 page in front"};
    for (int page = 0; page < 2; ++page) {
        std::vector<double> ours, base, floors, ratios, floorRatios;
        for (int r = 0; r < repeats; ++r) {
            const QStringList args = {"linerate", "", "--mode", "hard", "--seconds", QString::number(seconds),
                                      "--page", QString::number(page)};
            QStringList o = args, b = args, fl = args;
            o[1] = "ours";
            b[1] = "baseline";
            fl[1] = "floor";
            const double x = Run("bench_window", o)["core_share"], y = Run("bench_window", b)["core_share"],
                         z = Run("bench_window", fl)["core_share"];
            // core_share is a fraction of one core, scaled here to percent.
            ours.push_back(x * 100);
            base.push_back(y * 100);
            floors.push_back(z * 100);
            // Per-repeat ratios use the raw shares and skip repeats whose divisor is zero. The row
            // shows the median of these ratios, not the ratio of the medians.
            if (y > 0)
                ratios.push_back(x / y);
            if (z > 0)
                floorRatios.push_back(x / z);
        }
        TRow row{QStringLiteral("line rate, 21-byte replies at 11,520 B/s (548/s), %1: % of a core").arg(QString::fromLatin1(pages[page])),
                 Num(Median(ours), 1), Num(Median(base), 1), Num(Median(ratios), 2), "<= 1.2 of the floor"};
        row.floor = Num(Median(floors), 1);
        row.floorRatio = Num(Median(floorRatios), 2);
        Rows.push_back(row);
    }
}

void Idle(double seconds)
{
    const TFigures ours = Run("bench_window", {"idle", "ours", "--seconds", QString::number(seconds)});
    const TFigures base = Run("bench_window", {"idle", "baseline", "--seconds", QString::number(seconds)});
    const QString s = QString::number(seconds);
    // Negative shares print as 0.
    const auto pct = [](double share) { return std::max(0.0, share * 100); };
    Rows.push_back({"idle " + s + " s, link open: % of a core", Num(pct(ours["open_cpu_share"]), 3),
                    Num(pct(base["open_cpu_share"]), 3), "-", "< 0.1"});
    Rows.push_back({"idle " + s + " s, link open: wake-ups", Num(ours["open_wakeups"], 0),
                    Num(base["open_wakeups"], 0), "-", "0"});
    Rows.push_back({"idle " + s + " s, after a burst of 200 replies: % of a core",
                    Num(pct(ours["after_burst_cpu_share"]), 3), Num(pct(base["after_burst_cpu_share"]), 3), "-",
                    "< 0.1"});
    Rows.push_back({"idle " + s + " s, after a burst of 200 replies: wake-ups", Num(ours["after_burst_wakeups"], 0),
                    Num(base["after_burst_wakeups"], 0), "-", "0"});
    Rows.push_back({"idle " + s + " s, after the far end closed: % of a core", Num(pct(ours["closed_cpu_share"]), 3),
                    Num(pct(base["closed_cpu_share"]), 3), "-", "< 0.1"});
    Rows.push_back({"idle " + s + " s, after the far end closed: wake-ups", Num(ours["closed_wakeups"], 0),
                    Num(base["closed_wakeups"], 0), "-", "0"});
    // Multiplies the two figures, so with 0/1 values the row shows 1 only when both are 1.
    Rows.push_back({"  link closed and error box up after the hang-up (1 = yes)",
                    Num(ours["closed_link"] * ours["error_box"], 0), "-", "-", "1"});
}

// Ours only: the figure to hold it against is what the exchange must wait.
void Send(int runs)
{
    std::vector<double> ms, needed, ratios;
    // sent starts at 1 and keeps the minimum, so it stays 1 only if every run that gave figures
    // reported 1. minimum and messages come from the last such run.
    double minimum = 0, messages = 0, sent = 1;
    for (int r = 0; r < runs; ++r) {
        const TFigures f = Run("bench_window", {"send", "ours"});
        // A failed run is skipped, so the medians cover only the runs that succeeded.
        if (f.isEmpty())
            continue;
        ms.push_back(f["send_ms"]);
        needed.push_back(f["needed_ms"]);
        if (f["needed_ms"] > 0)
            ratios.push_back(f["send_ms"] / f["needed_ms"]);
        minimum = f["minimum_ms"];
        messages = f["messages"];
        sent = std::min(sent, f["sent"]);
    }
    const QString n = QString::number(runs);
    Add("send of 3 messages, instant phone: click to box, ms (median of " + n + "), against the pauses alone",
        Median(ms), minimum, 1, "");
    Rows.push_back({"  against the pauses and the phone's own time to answer (median of " + n + " ratios)",
                    Num(Median(ms), 1), Num(Median(needed), 1), Num(Median(ratios), 2), "<= 1.2"});
    Rows.push_back({"  messages the phone took, and all reported sent (1 = yes)",
                    Num(messages, 0) + " " + Num(sent, 0), "-", "-", "3 1"});
}

void Encoder()
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // JSON output with five repetitions and aggregates only, so each benchmark yields a median
    // entry.
    p.start(Dir() + "/bench_encoder", {"--benchmark_format=json", "--benchmark_repetitions=5",
                                       "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"});
    // A missing program, or one that runs past ten minutes, gives a single placeholder row and no
    // encoder figures.
    if (!QFile::exists(Dir() + "/bench_encoder") || !p.waitForFinished(10 * 60 * 1000)) {
        Rows.push_back({"encoder (bench_encoder not built: install libbenchmark-dev)", "-", "-", "-", ""});
        return;
    }
    QMap<QString, double> ns;  // median CPU time per call
    const QJsonArray benchmarks = QJsonDocument::fromJson(p.readAllStandardOutput())["benchmarks"].toArray();
    for (const QJsonValue &b : benchmarks)
        if (b["aggregate_name"].toString() == "median")
            ns[b["run_name"].toString()] = b["cpu_time"].toDouble();
    for (const QString &len : {"1", "80", "160"}) {
        Add("EncodeUserData, " + len + " septets: ns (vs the word-level packer)",
            ns["BM_EncodeUserData/" + len], ns["BM_WordPackUserData/" + len], 0, "<= 20");
        Add("BuildSubmitPdu, " + len + " septets: ns (vs the word-level PDU)",
            ns["BM_BuildSubmitPdu/" + len], ns["BM_WordBuildPdu/" + len], 0, "<= 20");
    }
}

void Print()
{
    // Column widths start no narrower than the headings and grow to the widest cell in any row.
    int w[7] = {6, 4, 8, 5, 5, 8, 4};
    for (const TRow &r : Rows) {
        w[0] = std::max<int>(w[0], r.figure.size());
        w[1] = std::max<int>(w[1], r.ours.size());
        w[2] = std::max<int>(w[2], r.baseline.size());
        w[3] = std::max<int>(w[3], r.ratio.size());
        w[4] = std::max<int>(w[4], r.floor.size());
        w[5] = std::max<int>(w[5], r.floorRatio.size());
        w[6] = std::max<int>(w[6], r.goal.size());
    }
    // Figure and goal are left-justified and numbers right-justified, between pipes as a Markdown
    // table.
    const auto line = [&](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                          const QString &f, const QString &g) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(a.leftJustified(w[0])),
                    qPrintable(b.rightJustified(w[1])), qPrintable(c.rightJustified(w[2])),
                    qPrintable(d.rightJustified(w[3])), qPrintable(e.rightJustified(w[4])),
                    qPrintable(f.rightJustified(w[5])), qPrintable(g.leftJustified(w[6])));
    };
    line("figure", "ours", "baseline", "ratio", "floor", "/ floor", "goal");
    // Dashes the width of each column form the separator under the headings.
    line(QString(w[0], '-'), QString(w[1], '-'), QString(w[2], '-'), QString(w[3], '-'), QString(w[4], '-'),
         QString(w[5], '-'), QString(w[6], '-'));
    for (const TRow &r : Rows)
        line(r.figure, r.ours, r.baseline, r.ratio, r.floor, r.floorRatio, r.goal);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    // Index 0 is the program, so an index above 0 means the flag was given. Without it there are 7
    // runs, and a flag with no value after it gives 0.
    const int runIndex = int(args.indexOf("--runs"));
    const int runs = runIndex > 0 ? args.value(runIndex + 1).toInt() : 7;

    // --only receive,linerate,...: a part of the run, to look at one figure.
    const int onlyIndex = int(args.indexOf("--only"));
    const QStringList only = onlyIndex > 0 ? args.value(onlyIndex + 1).split(',') : QStringList();
    // With no --only every part runs; otherwise a part runs only when its name is in the comma
    // list.
    const auto part = [&only](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };

    // The load averages before and after are printed under the table to show how busy the machine
    // was.
    const QString loadBefore = Load();
    if (part("startup")) {
        std::fprintf(stderr, "start-up...\n");
        // --quick caps start-up at 3 runs; the --runs value is used only here.
        StartUp(quick ? 3 : runs);
    }
    if (part("receive")) {
        std::fprintf(stderr, "receive path, chunk by chunk...\n");
        // Quick mode uses 1,000 and 10,000 chunks instead of 10,000 and 100,000.
        Receive(quick ? QList<int>{1000, 10000} : QList<int>{10000, 100000});
    }
    if (part("linerate")) {
        std::fprintf(stderr, "receive path at the line rate...\n");
        LineRate(quick ? 4 : 10, quick ? 1 : 3);
    }
    if (part("idle")) {
        std::fprintf(stderr, "idle...\n");
        Idle(10);
    }
    if (part("send")) {
        std::fprintf(stderr, "send...\n");
        Send(quick ? 3 : 5);
    }
    if (part("encoder")) {
        std::fprintf(stderr, "encoder...\n");
        Encoder();
    }

    Print();
    std::printf("\nCPU: getrusage of the harness process, all its threads. Load average before: %s; after: %s "
                "(on %d cores; ratios come from ours and the baseline run in turn in the same run).\n",
                qPrintable(loadBefore), qPrintable(Load()), QThread::idealThreadCount());
    return 0;
}
