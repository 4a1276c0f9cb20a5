// Opens fifteen heavy tabs and closes them again, five times, and prints the
// proportional set size (PSS) of the whole process tree (this process and its
// WebEngine helpers) before the first round, with the tabs open, and a while
// after they closed.
//
//   bench_tabs --site http://127.0.0.1:PORT --folder DIR [--bare] [--tabs 15]
//              [--rounds 5] [--settle 5]
//
// Without --bare it runs the browser's main window from program folder DIR (a
// copy of the delivered store in it) as the program does, and closes the tabs
// with "关闭所有". With --bare it runs a plain QTabWidget of QWebEngineViews on
// the engine's default profile and deletes the views: the yardstick.
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/HeapRelief.h"
#include "platform/WebBrowser.h"
#include "platform/WebEngineSetup.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

struct Pss {
    double tree = 0; // MiB, the process and every descendant
    double anon = 0; // MiB, the tree's anonymous memory (other programs mapping
                     // the same libraries do not change it)
    double main = 0; // MiB, this process alone
};

long pssKib(const QString &pid, const char *field = "Pss:")
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    // Files of /proc have no size: read them whole, never ask for atEnd().
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

Pss measure()
{
    std::map<long, long> parentOf;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        const long n = pid.toLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command name (which may hold spaces): state, ppid, ...
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf[n] = fields.at(1).toLong();
    }
    const long self = ::getpid();
    std::function<bool(long)> ours = [&](long pid) {
        for (int depth = 0; pid > 1 && depth < 64; ++depth) {
            if (pid == self)
                return true;
            auto it = parentOf.find(pid);
            if (it == parentOf.end())
                return false;
            pid = it->second;
        }
        return false;
    };
    Pss pss;
    for (const auto &[pid, parent] : parentOf) {
        Q_UNUSED(parent);
        if (ours(pid)) {
            pss.tree += pssKib(QString::number(pid)) / 1024.0;
            pss.anon += pssKib(QString::number(pid), "Pss_Anon:") / 1024.0;
        }
    }
    pss.main = pssKib(QString::number(self)) / 1024.0;
    return pss;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until count views finished loading (or two minutes passed).
bool waitLoaded(const int &finished, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (finished < count && clock.elapsed() < 120000)
        wait(50);
    return finished >= count;
}

// What each program does: open a tab on an address, close every added tab.
struct Subject {
    std::function<QWebEngineView *(const QString &)> open;
    std::function<void()> closeAll;
};

} // namespace

int main(int argc, char *argv[])
{
    QCommandLineParser cli;
    const bool bare = [&] {
        for (int i = 1; i < argc; ++i)
            if (qstrcmp(argv[i], "--bare") == 0)
                return true;
        return false;
    }();
    if (!bare)
        HeapRelief::tuneAllocator(); // as the browser's main does
    WebEngineSetup::prepareFlags();
    QApplication app(argc, argv);
    cli.addOptions({{QStringLiteral("site"), QStringLiteral("the page server"), QStringLiteral("url")},
                    {QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("dir")},
                    {QStringLiteral("bare"), QStringLiteral("the bare QWebEngineView program")},
                    {QStringLiteral("tabs"), QStringLiteral("tabs per round"), QStringLiteral("n"), QStringLiteral("15")},
                    {QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("n"), QStringLiteral("5")},
                    {QStringLiteral("settle"), QStringLiteral("seconds after closing"), QStringLiteral("s"),
                     QStringLiteral("10")}});
    cli.process(app);
    const QString site = cli.value(QStringLiteral("site"));
    const int tabs = cli.value(QStringLiteral("tabs")).toInt();
    const int rounds = cli.value(QStringLiteral("rounds")).toInt();
    const int settleMs = int(cli.value(QStringLiteral("settle")).toDouble() * 1000);
    const QString startPage = site + QStringLiteral("/Find.asp?bs=1&sql=2006-03-30");

    int finished = 0;
    auto count = [&finished](QWebEngineView *view) {
        QObject::connect(view, &QWebEngineView::loadFinished, view, [&finished] { ++finished; },
                         Qt::SingleShotConnection);
    };

    std::unique_ptr<TFormMain> form;
    std::unique_ptr<QTabWidget> bareTabs;
    Subject subject;
    QWebEngineView *first = nullptr;
    if (bare) {
        bareTabs = std::make_unique<QTabWidget>();
        first = new QWebEngineView;
        bareTabs->addTab(first, QStringLiteral("start"));
        count(first);
        first->setUrl(QUrl(startPage));
        bareTabs->showMaximized();
        subject.open = [&](const QString &address) {
            auto *view = new QWebEngineView;
            bareTabs->addTab(view, QString());
            bareTabs->setCurrentWidget(view);
            view->setUrl(QUrl(address));
            return view;
        };
        subject.closeAll = [&] {
            while (bareTabs->count() > 1) {
                QWidget *w = bareTabs->widget(bareTabs->count() - 1);
                bareTabs->removeTab(bareTabs->count() - 1);
                delete w;
            }
        };
    } else {
        form = std::make_unique<TFormMain>(cli.value(QStringLiteral("folder")), site);
        first = form->findChild<WebBrowser *>()->view();
        count(first);
        form->showMaximized();
        subject.open = [&](const QString &address) {
            form->openInNewTab(address);
            return form->tabManager()->GetNewTabDispatch()->view();
        };
        QAction *closeAllItem = form->findChild<QAction *>(QStringLiteral("N60"));
        subject.closeAll = [closeAllItem] { closeAllItem->trigger(); };
    }

    const char *name = bare ? "bare QWebEngineView" : "browser";
    if (!waitLoaded(finished, 1)) {
        std::fprintf(stderr, "%s: the start page did not load\n", name);
        return 1;
    }
    wait(settleMs);
    const Pss before = measure();
    std::printf("%s: before: tree %.1f MiB (anonymous %.1f, main %.1f)\n", name, before.tree, before.anon,
                before.main);
    std::fflush(stdout);

    for (int r = 1; r <= rounds; ++r) {
        finished = 0;
        for (int t = 0; t < tabs; ++t)
            count(subject.open(QStringLiteral("%1/heavy?t=%2").arg(site).arg(t)));
        if (!waitLoaded(finished, tabs)) {
            std::fprintf(stderr, "%s: round %d: only %d of %d tabs loaded\n", name, r, finished, tabs);
            return 1;
        }
        wait(1000);
        const Pss open = measure();
        subject.closeAll();
        wait(settleMs);
        const Pss closed = measure();
        std::printf("%s: round %d: %d tabs open: tree %.1f MiB (main %.1f), per tab %.1f; "
                    "closed: tree %.1f MiB (anonymous %.1f, main %.1f), %+.1f against before "
                    "(anonymous %+.1f)\n",
                    name, r, tabs, open.tree, open.main, (open.tree - before.tree) / tabs, closed.tree,
                    closed.anon, closed.main, closed.tree - before.tree, closed.anon - before.anon);
        std::fflush(stdout);
    }
    form.reset();
    bareTabs.reset();
    return 0;
}
