// quorvel-vars: the command-line tool for variable stores — create a store, read,
// write and watch elements, dump a store, and move the demo panel's variables.
// Exit codes: 0 success, 1 the store failed, 2 the command line is wrong.
#include "modSimulate.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modVariant.h"
#include "runtime/clsRedisVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarCodec.h"
#include "runtime/modVarStore.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <limits>

using namespace qv;

namespace {

// Printed unchanged for --help or -h. The option and command names here must match the ones each
// Cmd function passes to SplitArgs.
const char* const kUsage = R"(Usage: quorvel-vars [--vars URL] COMMAND [ARGUMENTS]

Reads and writes the controller variables that Quorvel panels are bound to.

Store URL (--vars URL, else $QUORVEL_VARS, else the default file):
  sqlite:PATH                     SQLite file, created on first use
  memory:                         this process only (for trying things out)
  redis://[:PASSWORD@]HOST[:PORT][/DB]
  redis+unix://[:PASSWORD@]/PATH/TO/SOCKET[?db=DB]

Commands:
  init [--max N]                  create the store (elements 0..N, default 10000),
                                  or change the element count of an existing one
  get N... [--json]               print the values of elements (bytes as <n bytes>;
                                  --json prints type, value, time and counter)
  set N VALUE                     write an element; the type is taken from VALUE
      [--int|--real|--bool|--text|--date|--json]   or given explicitly
  set N --empty                   make an element empty
  set N --bytes FILE              write the bytes of a file (e.g. a BMP picture)
  watch N... [--interval MS] [--count K]
                                  print each change with its stamps until
                                  interrupted (or after K writes: writes that
                                  land between two looks are printed once, with
                                  the newest value and counter, and each counts)
  dump [--all]                    print every written element (--all: every element)
  simulate [--rate MS] [--steps N]
                                  move the demo panel's variables 1-10 every MS
                                  milliseconds (default 100), for N steps or until
                                  interrupted; 11-20 are left to the operator

Exit codes: 0 success, 1 store error, 2 wrong command line.
)";

// Set by SIGINT or SIGTERM. watch and simulate check it around each sleep, so they stop after at
// most one interval and return 0.
volatile std::sig_atomic_t g_bStop = 0;
void OnSignal(int) { g_bStop = 1; }

// Thrown by Usage and caught only in main, which prints the text and exits with 2. It unwinds from
// any depth of argument checking.
struct UsageError {
    QString strText;
};

[[noreturn]] void Usage(const QString& text) { throw UsageError{text}; }

// Flushes every line so that a program reading watch output through a pipe sees each line at once.
void Out(const QString& line) {
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

// Messages and status go to stderr, which keeps stdout for the values that scripts read.
void Err(const QString& line) {
    const QByteArray b = QByteArrayLiteral("quorvel-vars: ") + line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

// Only checks that the text is a whole number. Negative or too large element numbers are left to
// the store to refuse.
qint32 ParseIndex(const QString& text) {
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    if (!ok) Usage(QStringLiteral("\"%1\" is not an element number").arg(text));
    return n;
}

// Rejects text that is not a whole number or is below lo; for example, --interval 0 fails with lo
// 1.
qint32 ParsePositive(const QString& option, const QString& text, qint32 lo) {
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    if (!ok || n < lo) Usage(QStringLiteral("%1 needs a whole number of at least %2").arg(option).arg(lo));
    return n;
}

// A zero time marks an element never written, shown as "-".
QString TimeText(const VarStamp& s) {
    if (s.llTimeMs == 0) return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(s.llTimeMs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Human form used by get, watch and dump. Bytes show only their size, arrays appear as JSON, Null
// as the word, dates through VarDateToText, and everything else through CStr.
QString PlainValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    if (IsArrayVariant(v)) return VarArrayToJson(v);
    switch (VarTypeOf(v)) {
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Date: return VarDateToText(v.value<VariantDate>().dDays);
    default: return CStr(v);
    }
}

// Drops the surrounding [ and ] of the one-element list, so ["a b"] gives "a b" with its quotes
// and escapes kept.
QString JsonString(const QString& s) {
    // VarArrayToJson quotes a one-element text list the JSON way.
    const QString a = VarArrayToJson(QStringList{s});
    return a.mid(1, a.size() - 2);
}

// JSON form for get --json. Bytes become a base64 string, Empty and Null both become null, and
// dates become quoted text. The number types go through NumberToText, and other scalars are
// written the way VarArrayToJson writes them inside a list.
QString JsonValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return JsonString(QString::fromLatin1(v.toByteArray().toBase64()));
    if (IsArrayVariant(v)) return VarArrayToJson(v);
    switch (VarTypeOf(v)) {
    case VarType::Empty:
    case VarType::Null: return QStringLiteral("null");
    case VarType::Date: return JsonString(VarDateToText(v.value<VariantDate>().dDays));
    case VarType::Integer:
    case VarType::Byte:
    case VarType::Single: return NumberToText(CDbl(v));
    default: {
        const QString a = VarArrayToJson(QVariantList{v});
        return a.mid(1, a.size() - 2);
    }
    }
}

// Chooses the type for set when no type option is given, trying in this order. A plain signed
// digit run within qint32 becomes qint32 ("42" gives 42). Other numbers that TryParseNumber
// accepts become double, so "3000000000" falls outside qint32 and becomes a double. Next comes
// true or false in any case, then a date; anything else stays as the text.
QVariant InferValue(const QString& text) {
    double d = 0;
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    if (plainNumber.match(text).hasMatch() && TryParseNumber(text, d) && d >= std::numeric_limits<qint32>::min() &&
        d <= std::numeric_limits<qint32>::max())
        return static_cast<qint32>(d);
    if (TryParseNumber(text, d)) return d;
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    if (TextToVarDate(text, d)) return MakeDate(d);
    return text;
}

// Converts text according to an explicit type option, throwing UsageError when it does not fit.
// Any other option, meaning --text, returns the text unchanged.
QVariant TypedValue(const QString& type, const QString& text) {
    double d = 0;
    if (type == QLatin1String("--int")) {
        // Accepts only whole values within qint32: "2.5" fails the trunc test, and values beyond
        // the qint32 limits fail the range test.
        if (!TryParseNumber(text, d) || d != std::trunc(d) || d < std::numeric_limits<qint32>::min() ||
            d > std::numeric_limits<qint32>::max())
            Usage(QStringLiteral("\"%1\" is not a 32-bit whole number").arg(text));
        return static_cast<qint32>(d);
    }
    if (type == QLatin1String("--real")) {
        if (!TryParseNumber(text, d)) Usage(QStringLiteral("\"%1\" is not a number").arg(text));
        return d;
    }
    if (type == QLatin1String("--bool")) {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("on")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("off")) return false;
        Usage(QStringLiteral("\"%1\" is not true or false").arg(text));
    }
    if (type == QLatin1String("--date")) {
        // "now" in any case takes the current local time; any other text must be a date that
        // TextToVarDate reads.
        if (text.trimmed().compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
            return MakeDate(QDateTime::currentDateTime());
        if (!TextToVarDate(text, d)) Usage(QStringLiteral("\"%1\" is not a date (yyyy-MM-ddTHH:mm:ss)").arg(text));
        return MakeDate(d);
    }
    if (type == QLatin1String("--json")) {
        QVariant v;
        try {
            // A bad array comes back as a thrown clsError, which is turned here into a usage error
            // with exit code 2.
            v = JsonToVarArray(text, false);
        } catch (const clsError&) {
            Usage(QStringLiteral("\"%1\" is not a JSON array").arg(text));
        }
        // A flat list of texts is the text-list type that list controls take.
        const QVariantList list = v.toList();
        // An empty list stays a plain list rather than a text list, because allText starts false
        // for it.
        bool allText = !list.isEmpty();
        for (const QVariant& e : list) allText = allText && e.typeId() == QMetaType::QString;
        if (allText) return v.toStringList();
        return v;
    }
    return text; // --text
}

// Result of SplitArgs: the remaining words in order, plus each option once with its value.
struct Args {
    QStringList positional;
    QHash<QString, QString> options; // option -> value ("" for flags)
};

// Splits a command's arguments. Words starting with "--" are options; a number
// like -5 is a value. "--" ends the options.
Args SplitArgs(const QStringList& words, const QSet<QString>& flags, const QSet<QString>& valued) {
    Args a;
    bool optionsDone = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (!optionsDone && w == QLatin1String("--")) { optionsDone = true; continue; }
        if (!optionsDone && w.startsWith(QLatin1String("--"))) {
            QString name = w, value;
            const int eq = w.indexOf(QLatin1Char('='));
            // Handles the "--name=value" form. A valued option given bare as "--name" takes the
            // next word, even one that starts with --.
            if (eq > 0) { name = w.left(eq); value = w.mid(eq + 1); }
            if (flags.contains(name)) {
                if (eq > 0) Usage(QStringLiteral("%1 takes no value").arg(name));
                // Each option may appear only once; a repeat is a usage error, not an override.
                if (a.options.contains(name)) Usage(QStringLiteral("%1 given twice").arg(name));
                a.options.insert(name, QString());
            } else if (valued.contains(name)) {
                if (eq < 0) {
                    if (i + 1 >= words.size()) Usage(QStringLiteral("%1 needs a value").arg(name));
                    value = words[++i];
                }
                if (a.options.contains(name)) Usage(QStringLiteral("%1 given twice").arg(name));
                a.options.insert(name, value);
            } else {
                Usage(QStringLiteral("unknown option %1").arg(name));
            }
            continue;
        }
        // A word not starting with --, such as -5, or any word after --, is positional.
        a.positional << w;
    }
    return a;
}

// Opens or creates the store with --max, which may be 0, defaults to 10000 and is capped at
// kMaxVarIndex. When --max is given and the opened store has another size, only SQLite and Redis
// stores are resized; any other store keeps its size. The printed range always shows MaxIndex as
// it now stands.
int CmdInit(const QString& url, const QStringList& words) {
    const Args a = SplitArgs(words, {}, {QStringLiteral("--max")});
    if (!a.positional.isEmpty()) Usage(QStringLiteral("init takes no element numbers"));
    const bool hasMax = a.options.contains(QStringLiteral("--max"));
    const qint32 max = hasMax ? ParsePositive(QStringLiteral("--max"), a.options.value(QStringLiteral("--max")), 0) : 10000;
    if (max > kMaxVarIndex) Usage(QStringLiteral("--max is %1 at most").arg(kMaxVarIndex));
    VarStoreRef store = OpenVarStore(url, max);
    if (hasMax && store->MaxIndex() != max) {
        if (auto* s = dynamic_cast<clsSqliteVarStore*>(store.get())) s->Resize(max);
        else if (auto* r = dynamic_cast<clsRedisVarStore*>(store.get())) r->Resize(max);
    }
    Out(QStringLiteral("%1: elements 0..%2").arg(store->DisplayUrl()).arg(store->MaxIndex()));
    return 0;
}

// Every positional word must be an element number, and giving none at all is a usage error.
QList<qint32> Indexes(const QStringList& positional, const char* command) {
    if (positional.isEmpty()) Usage(QStringLiteral("%1 needs element numbers").arg(QLatin1String(command)));
    QList<qint32> out;
    for (const QString& p : positional) out << ParseIndex(p);
    return out;
}

// All arguments are checked before the store is opened. Plain mode prints one value per line as it
// goes. --json collects one object per element and prints a single array at the end, with time
// null for elements never written.
int CmdGet(const QString& url, const QStringList& words) {
    const Args a = SplitArgs(words, {QStringLiteral("--json")}, {});
    const QList<qint32> indexes = Indexes(a.positional, "get");
    VarStoreRef store = OpenVarStore(url);
    const bool json = a.options.contains(QStringLiteral("--json"));
    QStringList items;
    for (qint32 i : indexes) {
        const QVariant v = store->GetValue(i);
        if (!json) {
            Out(PlainValue(v));
            continue;
        }
        const VarStamp s = store->GetStamp(i);
        items << QStringLiteral("{\"index\":%1,\"type\":%2,\"value\":%3,\"time\":%4,\"count\":%5}")
                     .arg(i)
                     .arg(JsonString(EncodeVarValue(v).strType), JsonValue(v),
                          s.llTimeMs ? JsonString(TimeText(s)) : QStringLiteral("null"))
                     .arg(s.lCount);
    }
    if (json) Out(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
    return 0;
}

// Allows at most one type option. --empty and --bytes take only the element number; the others
// take a number and a value. The value is built, and any --bytes file read, before the store is
// opened, so a usage error or an unreadable file never touches the store. An unreadable file exits
// with 1.
int CmdSet(const QString& url, const QStringList& words) {
    static const QStringList typeFlags = {QStringLiteral("--int"), QStringLiteral("--real"), QStringLiteral("--bool"),
                                          QStringLiteral("--text"), QStringLiteral("--date"), QStringLiteral("--json"),
                                          QStringLiteral("--empty")};
    const Args a = SplitArgs(words, QSet<QString>(typeFlags.begin(), typeFlags.end()), {QStringLiteral("--bytes")});
    QStringList given;
    for (const QString& f : typeFlags) if (a.options.contains(f)) given << f;
    if (a.options.contains(QStringLiteral("--bytes"))) given << QStringLiteral("--bytes");
    if (given.size() > 1) Usage(QStringLiteral("choose one of %1").arg(given.join(QStringLiteral(", "))));
    const QString type = given.value(0);
    const bool noValue = type == QLatin1String("--empty") || type == QLatin1String("--bytes");
    if (a.positional.size() != (noValue ? 1 : 2))
        Usage(noValue ? QStringLiteral("set %1 takes an element number only").arg(type)
                      : QStringLiteral("set needs an element number and a value"));
    const qint32 index = ParseIndex(a.positional[0]);
    QVariant value;
    if (type == QLatin1String("--empty")) {
        value = QVariant();
    } else if (type == QLatin1String("--bytes")) {
        QFile f(a.options.value(QStringLiteral("--bytes")));
        if (!f.open(QIODevice::ReadOnly)) {
            Err(QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        // The whole file is written as one byte value.
        value = f.readAll();
    } else if (type.isEmpty()) {
        value = InferValue(a.positional[1]);
    } else {
        value = TypedValue(type, a.positional[1]);
    }
    VarStoreRef store = OpenVarStore(url);
    store->SetValue(index, value);
    return 0;
}

// Prints each watched element once at the start, then polls ChangedSince every --interval ms
// (default 100) and prints the elements whose write counter moved. With --count K it returns 0
// after K counted writes; without it, only a signal ends the watch.
int CmdWatch(const QString& url, const QStringList& words) {
    const Args a = SplitArgs(words, {}, {QStringLiteral("--interval"), QStringLiteral("--count")});
    const QList<qint32> indexes = Indexes(a.positional, "watch");
    const qint32 interval = a.options.contains(QStringLiteral("--interval"))
        ? ParsePositive(QStringLiteral("--interval"), a.options.value(QStringLiteral("--interval")), 1) : 100;
    const qint32 count = a.options.contains(QStringLiteral("--count"))
        ? ParsePositive(QStringLiteral("--count"), a.options.value(QStringLiteral("--count")), 1) : -1;
    VarStoreRef store = OpenVarStore(url);
    for (qint32 i : indexes) store->GetStamp(i); // range errors before the first line
    // A change is a new write counter. Two writes can land between two looks, and the
    // store keeps only the last value, so such an element is printed once with its
    // newest counter and counts as every write it made towards --count: a watcher
    // never waits for a change that already happened.
    QHash<qint32, qint32> lastCount;
    // Returns how many writes the printed line stands for: a counter going from 5 to 8 counts 3. A
    // first look at an element counts 1, but the start-up prints discard that result.
    auto print = [&](qint32 i) -> qint32 {
        const VarStamp s = store->GetStamp(i);
        // When i is not known yet, before equals the current counter, so the first call for an
        // element always prints.
        const qint32 before = lastCount.value(i, s.lCount);
        if (lastCount.contains(i) && s.lCount == before) return 0; // seen already
        Out(QStringLiteral("%1\t%2\t%3\t%4").arg(i).arg(TimeText(s)).arg(s.lCount).arg(PlainValue(store->GetValue(i))));
        lastCount.insert(i, s.lCount);
        // A counter that went back belongs to a store made anew: one change.
        return s.lCount > before ? s.lCount - before : 1;
    };
    // Taken before the start-up prints, so a write made while they run is still reported by
    // ChangedSince. print then drops it if that counter was already shown.
    qint64 cursor = store->ChangeSequence();
    for (qint32 i : indexes) print(i);
    const QSet<qint32> watched(indexes.begin(), indexes.end());
    qint64 seen = 0;
    bool failing = false;
    // A failure in ChangedSince is reported once, and so is the recovery, so a store that stays
    // down does not flood stderr.
    while (!g_bStop) {
        QThread::msleep(static_cast<unsigned long>(interval));
        if (g_bStop) break;
        try {
            const QList<qint32> changed = store->ChangedSince(cursor);
            if (failing) Err(QStringLiteral("store reachable again"));
            failing = false;
            for (qint32 i : changed) {
                // ChangedSince may name elements that are not watched; those are skipped.
                if (!watched.contains(i)) continue;
                seen += print(i);
                if (count > 0 && seen >= count) return 0;
            }
        } catch (const clsError& e) {
            // The store may come back (a restarted server): say so once and keep trying.
            if (!failing) Err(e.Description());
            failing = true;
        }
    }
    return 0;
}

// Polls once and then reads stamps from the cache, so unwritten elements can be skipped without a
// stamp query for each one. Elements with zero time and a zero counter are left out unless --all
// is given.
int CmdDump(const QString& url, const QStringList& words) {
    const Args a = SplitArgs(words, {QStringLiteral("--all")}, {});
    if (!a.positional.isEmpty()) Usage(QStringLiteral("dump takes no element numbers"));
    VarStoreRef store = OpenVarStore(url);
    const qint32 max = store->MaxIndex();
    const bool all = a.options.contains(QStringLiteral("--all"));
    store->Poll();
    Out(QStringLiteral("# %1: elements 0..%2").arg(store->DisplayUrl()).arg(max));
    for (qint32 i = 0; i <= max; ++i) {
        const VarStamp s = store->CachedStamp(i);
        if (!all && s.llTimeMs == 0 && s.lCount == 0) continue;
        QString type, value;
        try {
            const QVariant v = store->GetValue(i);
            type = EncodeVarValue(v).strType;
            value = PlainValue(v);
        } catch (const clsError& e) {
            // Only error number 13 is shown inside the row. Any other error ends the dump through
            // main with exit code 1.
            if (e.Number() != 13) throw;
            type = QStringLiteral("?");
            value = e.Description(); // one bad element does not hide the others
        }
        Out(QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(i).arg(type, TimeText(s)).arg(s.lCount).arg(value));
    }
    return 0;
}

// Writes the pairs that SimulateStep returns for each step, and the store must reach element 20.
// The first step is written at once, then one step every --rate ms, for --steps steps or until a
// signal arrives.
int CmdSimulate(const QString& url, const QStringList& words) {
    const Args a = SplitArgs(words, {}, {QStringLiteral("--rate"), QStringLiteral("--steps")});
    if (!a.positional.isEmpty()) Usage(QStringLiteral("simulate takes no element numbers"));
    const qint32 rate = a.options.contains(QStringLiteral("--rate"))
        ? ParsePositive(QStringLiteral("--rate"), a.options.value(QStringLiteral("--rate")), 1) : 100;
    const qint32 steps = a.options.contains(QStringLiteral("--steps"))
        ? ParsePositive(QStringLiteral("--steps"), a.options.value(QStringLiteral("--steps")), 1) : -1;
    VarStoreRef store = OpenVarStore(url);
    if (store->MaxIndex() < 20) {
        Err(QStringLiteral("%1 has elements 0..%2; the demo needs 0..20").arg(store->DisplayUrl()).arg(store->MaxIndex()));
        return 1;
    }
    Err(QStringLiteral("simulating on %1 every %2 ms").arg(store->DisplayUrl()).arg(rate));
    bool failing = false;
    for (qint64 step = 0; !g_bStop && (steps < 0 || step < steps); ++step) {
        if (step) QThread::msleep(static_cast<unsigned long>(rate));
        try {
            for (const auto& w : SimulateStep(step)) store->SetValue(w.first, w.second);
            if (failing) Err(QStringLiteral("store reachable again"));
            failing = false;
        } catch (const clsError& e) {
            // Errors numbered 57 are reported once and the loop carries on with the next step. Any
            // other error ends the tool through main.
            if (e.Number() != 57) throw;
            if (!failing) Err(e.Description());
            failing = true;
        }
    }
    return 0;
}

} // namespace

// Before the command, only --vars and help are taken; every word after the command is left to that
// command.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The tool speaks on stderr itself; the debug channel only when asked for.
    if (DebugOutputRequested()) EnableDebugOutput(true);
    QStringList words = app.arguments().mid(1);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        QString url;
        // Any leading word starting with - is treated as a global option, so a command name can
        // never start with -.
        while (!words.isEmpty() && words.first().startsWith(QLatin1String("-"))) {
            const QString w = words.takeFirst();
            if (w == QLatin1String("--help") || w == QLatin1String("-h")) {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (w == QLatin1String("--vars")) {
                if (words.isEmpty()) Usage(QStringLiteral("--vars needs a store URL"));
                url = words.takeFirst();
            } else if (w.startsWith(QLatin1String("--vars="))) {
                url = w.mid(7);
            } else {
                Usage(QStringLiteral("unknown option %1").arg(w));
            }
        }
        if (words.isEmpty()) Usage(QStringLiteral("no command given"));
        // Any later word equal to --help or -h, even one meant as a value, prints the usage and
        // exits with 0.
        if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A given URL is made current and then read back, so commands use whatever
        // CurrentVarStoreUrl resolves, including its fallbacks.
        if (!url.isEmpty()) SetCurrentVarStoreUrl(url);
        url = CurrentVarStoreUrl();
        const QString command = words.takeFirst();
        if (command == QLatin1String("init")) return CmdInit(url, words);
        if (command == QLatin1String("get")) return CmdGet(url, words);
        if (command == QLatin1String("set")) return CmdSet(url, words);
        if (command == QLatin1String("watch")) return CmdWatch(url, words);
        if (command == QLatin1String("dump")) return CmdDump(url, words);
        if (command == QLatin1String("simulate")) return CmdSimulate(url, words);
        // Usage throws, so an unknown command never reaches the end of the try block.
        Usage(QStringLiteral("unknown command \"%1\"").arg(command));
    } catch (const UsageError& e) {
        Err(e.strText);
        Err(QStringLiteral("try 'quorvel-vars --help'"));
        return 2;
    } catch (const clsError& e) {
        // Store messages carry redacted URLs only.
        Err(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
        return 1;
    } catch (const std::exception& e) {
        // Nothing a store holds may end the tool with an abort.
        Err(QStringLiteral("error: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}
