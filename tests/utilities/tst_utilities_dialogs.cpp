// The network check, the about box and the launchers' menu items, served by
// the utilities' commands on a stand-in main window.
#include "tests/common/FakeMainHost.h"
#include "browser/utilities/UtilityCommands.h"
#include "browser/utilities/about.h"
#include "browser/utilities/ping.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString Waiting = QStringLiteral("正在进行网络检测,请稍后...");
const QString Connected = QStringLiteral("您的网络正常,爽YY!");
const QString Disconnected = QStringLiteral("您的网络已断开,Oh My God!");
const QString Site = QStringLiteral("http://127.0.0.1:8035");

QImage picture(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The main window as the utilities see it, with the Tools menu's "网络诊断",
// which is not theirs.
class FakeHost : public FakeMainHost
{
public:
    FakeHost()
    {
        setObjectName(QStringLiteral("FormMain"));
        resize(800, 600);
        addOwnItem(QStringLiteral("Ping1"));
        site = Site;
        background = ::picture(Qt::darkCyan);
    }

    QString appPath() const override { return QStringLiteral("/tmp/"); }
    void clickNetworkButton() { button(TCommand::suiImageButton10)->click(); }
};

} // namespace

class UtilitiesDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checkRunsThroughItsSequence();
    void eachShowingChecksAfresh();
    void closingStopsTheCheck();
    void networkCheckIsOneOrdinaryWindow();
    void aboutBox();
    void launcherMenuItems();

private:
    // A check of the toolbar button's dialog with the Part's animation and
    // shortened waits; the verdicts answer in turn from connected.
    TfrmP *openCheck();

    FakeHost *host = nullptr;
    TUtilityCommands *commands = nullptr;
    QList<bool> answers;
    int asked = 0;
};

void UtilitiesDialogsTest::init()
{
    host = new FakeHost;
    host->show();
    commands = new TUtilityCommands(*host, host);
    answers = {true, false};
    asked = 0;
}

void UtilitiesDialogsTest::cleanup()
{
    delete host;
    host = nullptr;
}

TfrmP *UtilitiesDialogsTest::openCheck()
{
    host->clickNetworkButton();
    auto *frmP = host->findChild<TfrmP *>(QStringLiteral("frmP"));
    if (!frmP)
        return nullptr;
    frmP->ConnectedState = [this] { return answers.at(asked++ % answers.size()); };
    // Shorter waits than the dialog's 5000 and 2000 ms; the animation keeps
    // its 100 ms. setInterval restarts a running timer.
    frmP->Timer1->setInterval(700);
    frmP->Timer3->setInterval(300);
    return frmP;
}

void UtilitiesDialogsTest::checkRunsThroughItsSequence()
{
    host->clickNetworkButton();
    auto *frmP = host->findChild<TfrmP *>(QStringLiteral("frmP"));
    QVERIFY(frmP);
    QCOMPARE(frmP->Timer1->interval(), 5000);
    QCOMPARE(frmP->Timer2->interval(), 100);
    QCOMPARE(frmP->Timer3->interval(), 2000);
    QCOMPARE(frmP->size(), QSize(377, 92));
    QCOMPARE(frmP->labzt->text(), Waiting);
    QCOMPARE(frmP->par->value(), 20);
    QVERIFY(frmP->Timer1->isActive() && frmP->Timer2->isActive());
    QVERIFY(!frmP->suiImageButton2->isVisible());
    QCOMPARE(frmP->suiImageButton2->text(), QStringLiteral("重新检测"));
    frmP->ConnectedState = [this] { return answers.at(asked++ % answers.size()); };
    frmP->Timer1->setInterval(700);
    frmP->Timer3->setInterval(300);

    // From the designed 20 the bar shows 30, 40 ... 90, 0, 10 ..., then full.
    QList<int> positions;
    connect(frmP->par, &QProgressBar::valueChanged, this, [&](int v) { positions << v; });
    QTRY_COMPARE(frmP->labzt->text(), Connected);
    QCOMPARE(asked, 1);
    QCOMPARE(frmP->par->value(), 100);
    QVERIFY(!frmP->Timer1->isActive() && !frmP->Timer2->isActive());
    // The verdict is shown and the window answers while the link waits: the
    // pause holds nothing up.
    QVERIFY(!frmP->suiImageButton2->isVisible());
    QVERIFY(frmP->Timer3->isActive());
    QVERIFY(positions.size() >= 3);
    QCOMPARE(positions.last(), 100);
    int expected = 20;
    for (int i = 0; i < positions.size() - 1; ++i) {
        expected = (expected + 10) % 100;
        QCOMPARE(positions.at(i), expected);
    }
    QTRY_VERIFY(frmP->suiImageButton2->isVisible());
    QCOMPARE(frmP->par->value(), 100);

    // "重新检测": waiting again, the bar from 0, the link hidden, the next verdict.
    positions.clear();
    QTest::mouseClick(frmP->suiImageButton2, Qt::LeftButton);
    QCOMPARE(frmP->labzt->text(), Waiting);
    QCOMPARE(frmP->par->value(), 0);
    QVERIFY(frmP->par->isVisible());
    QVERIFY(!frmP->suiImageButton2->isVisible());
    QTRY_COMPARE(frmP->labzt->text(), Disconnected);
    QCOMPARE(asked, 2);
    QCOMPARE(positions.value(1), 10);
    QCOMPARE(frmP->par->value(), 100);
    QTRY_VERIFY(frmP->suiImageButton2->isVisible());
}

void UtilitiesDialogsTest::eachShowingChecksAfresh()
{
    TfrmP *frmP = openCheck();
    QVERIFY(frmP);
    QTRY_VERIFY(frmP->suiImageButton2->isVisible());
    QCOMPARE(frmP->labzt->text(), Connected);
    frmP->cornerCloseButton()->click();
    QVERIFY(!frmP->isVisible());

    host->clickNetworkButton();
    QCOMPARE(host->findChild<TfrmP *>(QStringLiteral("frmP")), frmP);
    QVERIFY(frmP->isVisible());
    QCOMPARE(frmP->labzt->text(), Waiting);
    QCOMPARE(frmP->par->value(), 0);
    QVERIFY(!frmP->suiImageButton2->isVisible());
    QVERIFY(frmP->Timer1->isActive() && frmP->Timer2->isActive());
    QTRY_COMPARE(frmP->labzt->text(), Disconnected);
    QCOMPARE(asked, 2);
}

void UtilitiesDialogsTest::closingStopsTheCheck()
{
    // Closed while checking: nothing runs on, nobody is asked.
    TfrmP *frmP = openCheck();
    QVERIFY(frmP);
    frmP->cornerCloseButton()->click();
    QVERIFY(!frmP->isVisible());
    QVERIFY(!frmP->Timer1->isActive() && !frmP->Timer2->isActive() && !frmP->Timer3->isActive());
    QCOMPARE(asked, 0);

    // Closed during the pause before the link.
    frmP = openCheck();
    QTRY_COMPARE(frmP->labzt->text(), Connected);
    QVERIFY(frmP->Timer3->isActive());
    frmP->close();
    QVERIFY(!frmP->Timer1->isActive() && !frmP->Timer2->isActive() && !frmP->Timer3->isActive());
}

void UtilitiesDialogsTest::networkCheckIsOneOrdinaryWindow()
{
    TfrmP *frmP = openCheck();
    QVERIFY(frmP);
    QVERIFY(!(frmP->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(frmP->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(frmP->isModal());
    QCOMPARE(frmP->parentWidget(), host);
    QCOMPARE(frmP->imgP->picture(), host->background);
    frmP->close();

    host->background = picture(Qt::darkMagenta);
    host->clickNetworkButton();
    QCOMPARE(host->findChildren<TfrmP *>().size(), 1);
    QCOMPARE(frmP->imgP->picture(), host->background);
    frmP->close();

    // "工具" → "网络诊断" is not the network check's.
    host->trigger("Ping1");
    QVERIFY(!frmP->isVisible());
}

void UtilitiesDialogsTest::aboutBox()
{
    host->trigger("N11");
    auto *about = host->findChild<Tfrmabout *>(QStringLiteral("frmabout"));
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(about->isModal());
    QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(about->windowTitle(), QStringLiteral("关于 - Lanzo Browser"));
    QCOMPARE(about->Label3->text(), QStringLiteral("岚舟Browser(2014“你懂的”绿色版浏览器)  "));
    QCOMPARE(about->btnOk->text(), QStringLiteral("确定"));
    QCOMPARE(about->cornerCloseButton()->toolTip(), QStringLiteral("关闭"));
    // 408 × 237, wider when the link needs it.
    QCOMPARE(about->height(), 237);
    QVERIFY(about->width() >= 408);
    QCOMPARE(about->imgP->picture(), host->background);
    const QString home = Site + QStringLiteral("/Find.asp?bs=1&sql=2006-03-30");
    QCOMPARE(about->labLz->text(), home);
    // The whole address is shown.
    QVERIFY(about->labLz->geometry().right() < about->width());

    // A new tab each time, even with the home page open already; the box stays.
    QTest::mouseClick(about->labLz, Qt::LeftButton);
    QTest::mouseClick(about->labLz, Qt::LeftButton);
    QCOMPARE(host->opened, QStringList({home, home}));
    QVERIFY(about->isVisible());

    // The corner button closes it, like every other dialog's.
    about->cornerCloseButton()->click();
    QVERIFY(!about->isVisible());

    host->background = picture(Qt::darkYellow);
    host->trigger("N11");
    QCOMPARE(host->findChildren<Tfrmabout *>().size(), 1);
    QVERIFY(about->isVisible());
    QCOMPARE(about->imgP->picture(), host->background);
    QTest::mouseClick(about->btnOk, Qt::LeftButton);
    QVERIFY(!about->isVisible());
}

// Each item starts its stand-in program anew on every click; with no program
// found, nothing is started and nothing is said.
void UtilitiesDialogsTest::launcherMenuItems()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("started.log"));
    for (const char *program : {"gedit", "kcalc"}) {
        QFile script(dir.filePath(QLatin1String(program)));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$$ " + QByteArray(program) + "\" >> '" + log.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int boxes = 0;
    MessageBox::setHook([&](const MessageBox::Request &) {
        ++boxes;
        return QMessageBox::Ok;
    });
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    const int windows = QApplication::topLevelWidgets().size();

    host->trigger("N82");
    host->trigger("N82");
    host->trigger("N83");
    for (const char *none : {"N7", "N2", "Internet2"})
        host->trigger(none);
    qputenv("PATH", oldPath);
    MessageBox::setHook({});

    auto lines = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    QTRY_COMPARE(lines().size(), 3);
    QStringList programs;
    QSet<QString> processes;
    for (const QString &line : lines()) {
        programs << line.section(QLatin1Char(' '), 1);
        processes << line.section(QLatin1Char(' '), 0, 0);
    }
    programs.sort();
    QCOMPARE(programs, QStringList({"gedit", "gedit", "kcalc"}));
    QCOMPARE(processes.size(), 3);
    QCOMPARE(boxes, 0);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

QTEST_MAIN(UtilitiesDialogsTest)
#include "tst_utilities_dialogs.moc"
