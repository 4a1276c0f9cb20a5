// The utilities on the real main window: its toolbar button opens the network
// check, "关于" the about box, whose link opens the start page in yet another
// tab while the first tab shows it already.
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/utilities/about.h"
#include "browser/utilities/ping.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"
#include "tests/common/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// In milliseconds; the web engine's page loads can take longer than QTRY's default wait.
constexpr int Timeout = 20000;
// The server serves "/Find.asp"; the full path with its query is what timesRequested counts.
const QString StartPage = QStringLiteral("/Find.asp?bs=1&sql=2006-03-30");

} // namespace

class UtilitiesMainWindowTest : public QObject
{
    Q_OBJECT
public:
    // The program folder is made inside root, which main creates and keeps until the application
    // is gone.
    explicit UtilitiesMainWindowTest(const QString &root) : m_appDir(root + QStringLiteral("/app-XXXXXX")) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void toolbarButtonOpensTheNetworkCheck();
    void aboutLinkOpensAnotherStartPageTab();

private:
    LoopbackServer m_server;
    // Removed with the root, once the web engine has let go of its files.
    QTemporaryDir m_appDir;
    std::unique_ptr<TFormMain> m_w;
};

void UtilitiesMainWindowTest::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setPage(QStringLiteral("/Find.asp"),
                     "<!DOCTYPE html><html><head><title>Start page</title></head><body></body></html>");
    // Every message box answers OK at once, so no dialog blocks the run.
    MessageBox::setHook([](const MessageBox::Request &) { return QMessageBox::Ok; });
    QVERIFY(m_appDir.isValid());
    // Left in place here; the QTemporaryDir in main deletes root, and with it this folder.
    m_appDir.setAutoRemove(false);
    QVERIFY(copyDeliveredStore(m_appDir.path()));
    // The folder path is given with a trailing slash; the second argument is the server's base
    // address.
    m_w = std::make_unique<TFormMain>(m_appDir.path() + QLatin1Char('/'), m_server.url(QString()));
    m_w->show();
    // The first request is the start page of the main window's own first tab; the about test
    // counts on this 1.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.timesRequested(StartPage) == 1, Timeout);
}

void UtilitiesMainWindowTest::cleanupTestCase()
{
    // Destroys the window here, before the application object goes away.
    m_w.reset();
}

void UtilitiesMainWindowTest::toolbarButtonOpensTheNetworkCheck()
{
    named<SkinButton>(m_w, "suiImageButton10")->click();
    // FindDirectChildrenOnly: the dialog must be a direct child of the main window.
    auto *frmP = m_w->findChild<TfrmP *>(QStringLiteral("frmP"), Qt::FindDirectChildrenOnly);
    QVERIFY(frmP);
    QVERIFY(frmP->isVisible());
    QVERIFY(frmP->Timer1->isActive());
    QVERIFY(!(frmP->windowFlags() & Qt::WindowStaysOnTopHint));
    frmP->close();
    QVERIFY(!frmP->Timer1->isActive());
}

void UtilitiesMainWindowTest::aboutLinkOpensAnotherStartPageTab()
{
    named<QAction>(m_w, "N11")->trigger();
    auto *about = m_w->findChild<Tfrmabout *>(QStringLiteral("frmabout"), Qt::FindDirectChildrenOnly);
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->labLz->text(), m_server.url(StartPage));

    auto *tabs = named<TabControl>(m_w, "PclParent");
    const int before = tabs->count();
    QTest::mouseClick(about->labLz, Qt::LeftButton);
    QTest::mouseClick(about->labLz, Qt::LeftButton);
    // Two clicks give two new tabs, with the later one made current.
    QCOMPARE(tabs->count(), before + 2);
    QCOMPARE(tabs->currentIndex(), before + 1);
    // One request from the first tab plus one per click makes 3.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.timesRequested(StartPage) == 3, Timeout);
    QVERIFY(about->isVisible());
    about->cornerCloseButton()->click();
    QVERIFY(!about->isVisible());
}

int main(int argc, char *argv[])
{
    // The program folder outlives the application.
    QTemporaryDir root;
    // runTest passes root's path on to the test's constructor.
    return runTest<UtilitiesMainWindowTest>(argc, argv, __FILE__, root.path());
}

#include "tst_utilities_main_window.moc"
