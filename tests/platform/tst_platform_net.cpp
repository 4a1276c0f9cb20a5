/*
 * Tests the network side of the platform layer: FTP address parsing, INI reading across encodings,
 * minisign signature checks, FTP transfers against a local test server that can cut files or never
 * connect back, behaviour without a loadable libcurl, and the layout the publish script produces.
 * initTestCase makes two key pairs in m_keys once; m_key, from "a", is the key every check trusts,
 * and m_otherKey, from "b", stands for a foreign one. Each _data slot fills a table and QTest runs
 * the matching slot once per row, with QFETCH reading the columns. Every test builds its own
 * temporary folders and server, so rows do not share files.
 */
#include "platform/CurlLibrary.h"
#include "platform/FtpClient.h"
#include "platform/IniFile.h"
#include "platform/Signature.h"
#include "platform/TextCodec.h"

#include "../common/FtpTestServer.h"
#include "../common/Minisign.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Missing parent folders are created first, so callers can write "web/LzBrowser/..." into an empty
// temporary root. Returns false if the open fails or the write comes up short; callers wrap it in
// QVERIFY.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A file that cannot be opened reads as the marker "<missing>", not as empty. The "empty file"
// download row therefore passes only if the target really exists with no bytes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot still
// breaks the comparison. Sorting by name keeps comparisons against fixed lists independent of
// directory order.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Read from the environment; when it is unset this is empty, and the script path built from it
// becomes relative.
QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("LZ_SOURCE_DIR"));
}

} // namespace

// Needed so Signature::Error can serve as a QTest column type in signature_data and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Signature::Error)

class TestPlatformNet : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot and fills the key members they share.
    void initTestCase();

    void addressParse_data();
    void addressParse();
    void iniReads_data();
    void iniReads();
    void signature_data();
    void signature();
    void publicKeyForms();

    void download_data();
    void download();
    void failedLoginsAndDeadServers_data();
    void failedLoginsAndDeadServers();
    void silentServerTimesOut();
    void dataConnectionNeverComes();
    void sizeFetchAndLimits();
    void curlLibraryMissing_data();
    void curlLibraryMissing();
    void publishScriptLaysOutSignedUpdate();

private:
    // Owns the key files for the whole run: "a.key", "a.pub", "b.key" and "b.pub" live here, and
    // later tests read and copy them.
    QTemporaryDir m_keys;
    Signature::PublicKey m_key, m_otherKey;
};

void TestPlatformNet::initTestCase()
{
    QVERIFY(m_keys.isValid());
    QVERIFY(Minisign::makeKey(m_keys.path(), QStringLiteral("a")));
    QVERIFY(Minisign::makeKey(m_keys.path(), QStringLiteral("b")));
    // Only the public key line of the .pub file is parsed here; publicKeyForms checks that the
    // whole file parses to the same key id.
    auto a = Signature::parsePublicKey(Minisign::publicKeyLine(m_keys.filePath(QStringLiteral("a.pub"))));
    auto b = Signature::parsePublicKey(Minisign::publicKeyLine(m_keys.filePath(QStringLiteral("b.pub"))));
    QVERIFY(a && b);
    m_key = *a;
    m_otherKey = *b;
    // Short limits keep tests that meet a dead or silent server quick. Tests that need other
    // limits pass their own FtpTimeouts to the FtpClient constructor instead.
    FtpTimeouts quick;
    quick.connectMs = 5000;
    quick.acceptMs = 5000;
    quick.stallSeconds = 5;
    FtpTimeouts::setDefaults(quick);
}

// Valid rows show the normalised authority: surrounding blanks trimmed, port 21 added when none is
// given, IPv6 addresses put in brackets, and an internationalised name turned into its
// ASCII-compatible form. The invalid rows pin the port range to 1..65535 with digits only, and
// refuse paths, user parts, inner blanks, line breaks and malformed brackets.
void TestPlatformNet::addressParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("authority");

    QTest::newRow("name") << "update.example.com" << true << "update.example.com:21";
    QTest::newRow("name and port") << "update.example.com:2121" << true << "update.example.com:2121";
    QTest::newRow("v4 and port") << "127.0.0.1:40021" << true << "127.0.0.1:40021";
    QTest::newRow("blanks around") << "  127.0.0.1 " << true << "127.0.0.1:21";
    QTest::newRow("v6 bracketed with port") << "[::1]:2121" << true << "[::1]:2121";
    QTest::newRow("v6 bracketed") << "[fe80::1]" << true << "[fe80::1]:21";
    // A bare address made up of colons is read as IPv6 as a whole, not split into host and port at
    // its last colon.
    QTest::newRow("v6 bare") << "::1" << true << "[::1]:21";
    QTest::newRow("idn") << QStringLiteral("例子.中国") << true << QStringLiteral("xn--fsqu00a.xn--fiqs8s:21");
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("port 0") << "host:0" << false << "";
    QTest::newRow("port too big") << "host:65536" << false << "";
    QTest::newRow("port with sign") << "host:+21" << false << "";
    QTest::newRow("port not digits") << "host:21a" << false << "";
    QTest::newRow("empty port") << "host:" << false << "";
    QTest::newRow("path") << "host/web" << false << "";
    QTest::newRow("user part") << "user@host" << false << "";
    QTest::newRow("blank inside") << "a host" << false << "";
    // Text after a line break is never taken into the host; the whole address is refused.
    QTest::newRow("line break") << "host\r\nUSER x" << false << "";
    QTest::newRow("v6 unclosed") << "[::1:21" << false << "";
    QTest::newRow("v6 junk after") << "[::1]x" << false << "";
    QTest::newRow("v6 not hex") << "[::g]" << false << "";
}

// The authority column is only compared on valid rows; invalid rows carry an empty one that is
// never read.
void TestPlatformNet::addressParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, authority);
    const FtpAddress a = FtpAddress::parse(text);
    QCOMPARE(a.valid, valid);
    if (valid)
        QCOMPARE(a.authority(), authority);
}

// Rows fix the reader's rules. Section and key names match in any case, while values keep theirs.
// CR LF endings, a UTF-8 BOM and blanks around names and values are ignored, but blanks inside a
// value stay ("2.0 beta"). Surrounding quotes are dropped, lines starting with ';' are skipped,
// the first of two equal keys wins, and only the first '=' splits. Missing sections or keys give
// the default.
void TestPlatformNet::iniReads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QByteArray plain = "[bt]\nser=2.0\n[ip]\ndz=127.0.0.1\n";
    QTest::newRow("lf") << plain << "bt" << "ser" << "2.0";
    QTest::newRow("crlf") << QByteArray("[bt]\r\nser=2.0\r\n[ip]\r\ndz=host\r\n") << "ip" << "dz" << "host";
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[bt]\r\nser=2.0\r\n") << "bt" << "ser" << "2.0";
    QTest::newRow("names in other case") << QByteArray("[BT]\nSer=2.0\n") << "bt" << "ser" << "2.0";
    QTest::newRow("asked in other case") << plain << "Bt" << "SER" << "2.0";
    QTest::newRow("blanks around") << QByteArray("  [ bt ]  \n\t ser \t=  2.0 beta \r\n") << "bt" << "ser" << "2.0 beta";
    QTest::newRow("value case kept") << QByteArray("[bt]\nser=V2.0a\n") << "bt" << "ser" << "V2.0a";
    // The GB18030 value carries no marker, so the reader has to recognise the encoding from the
    // bytes alone.
    QTest::newRow("gbk value") << QByteArray("[bt]\r\nser=") + TextCodec::toGb18030(QStringLiteral("二〇二六版")) + "\r\n"
                              << "bt" << "ser" << QStringLiteral("二〇二六版");
    QTest::newRow("gbk bom crlf") << QByteArray("\xEF\xBB\xBF[bt]\r\nser=") + TextCodec::toGb18030(QStringLiteral("岚舟2.0")) + "\r\n"
                                  << "bt" << "ser" << QStringLiteral("岚舟2.0");
    QTest::newRow("utf8 value") << QStringLiteral("[bt]\nser=岚舟2.0\n").toUtf8() << "bt" << "ser" << QStringLiteral("岚舟2.0");
    // The asked value is a GB18030 line in a file whose earlier line is UTF-8; it must still come
    // back intact.
    QTest::newRow("utf8 and gbk lines") << QStringLiteral("[bt]\nser=岚舟\n[ip]\ndz=").toUtf8() + TextCodec::toGb18030(QStringLiteral("更新.中国")) + "\n"
                                        << "ip" << "dz" << QStringLiteral("更新.中国");
    QTest::newRow("quoted") << QByteArray("[bt]\nser=\"2.0\"\n") << "bt" << "ser" << "2.0";
    QTest::newRow("empty value") << QByteArray("[bt]\nser=\n") << "bt" << "ser" << "";
    QTest::newRow("missing key") << QByteArray("[bt]\nver=2.0\n") << "bt" << "ser" << "";
    QTest::newRow("key in other section") << QByteArray("[ip]\nser=2.0\n") << "bt" << "ser" << "";
    QTest::newRow("missing section") << QByteArray("[bt]\nser=2.0\n") << "ip" << "dz" << "";
    QTest::newRow("comment") << QByteArray("[bt]\n;ser=1.0\nser=2.0\n") << "bt" << "ser" << "2.0";
    QTest::newRow("first of two") << QByteArray("[bt]\nser=2.0\nser=3.0\n") << "bt" << "ser" << "2.0";
    QTest::newRow("equals in value") << QByteArray("[ip]\ndz=a=b\n") << "ip" << "dz" << "a=b";
    // The explicit length 7 keeps the leading NUL byte, where the one-argument constructor would
    // stop. The header "[bt" is never closed, so "ser=2" is not found under "bt", yet load must
    // still succeed.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[bt\n", 7) + QByteArray("\x01=\x02\nser=2\n") << "bt" << "ser" << "";
    QTest::newRow("empty file") << QByteArray() << "bt" << "ser" << "";
}

// load must succeed even for the empty and junk rows. The default QString() makes the missing-key
// rows compare against an empty value.
void TestPlatformNet::iniReads()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lzini.ini"));
    QVERIFY(writeFile(path, content));
    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(section, key, QString()), value);
}

// The file is always verified under the name "lzini.ini"; signedAs differs only where the
// signature was made for another name. Options are passed straight to minisign: "-l" asks for its
// legacy signature kind, and "-t" replaces the trusted comment.
void TestPlatformNet::signature_data()
{
    QTest::addColumn<QString>("signWith");     // key that signs: "a", "b"
    QTest::addColumn<QStringList>("options");  // extra minisign options
    QTest::addColumn<QString>("signedAs");     // the name the signed file has when signed
    QTest::addColumn<QString>("tamper");       // what happens after signing
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<Signature::Error>("kind");
    using E = Signature::Error;

    QTest::newRow("good") << "a" << QStringList() << "lzini.ini" << "" << true << "" << E::None;
    QTest::newRow("other key") << "b" << QStringList() << "lzini.ini" << "" << false << "another key" << E::OtherKey;
    QTest::newRow("legacy kind") << "a" << QStringList{"-l"} << "lzini.ini" << "" << false << "prehashed" << E::LegacyKind;
    QTest::newRow("file changed") << "a" << QStringList() << "lzini.ini" << "file" << false << "does not match the file" << E::FileMismatch;
    QTest::newRow("trusted comment changed") << "a" << QStringList() << "lzini.ini" << "comment" << false << "trusted comment" << E::CommentMismatch;
    QTest::newRow("signature of another file") << "a" << QStringList() << "lzup.dll" << "" << false << "another file" << E::OtherFile;
    // A trusted comment with a timestamp but no file entry counts as signing another file, just as
    // one naming a longer name does. The name must match whole, not as a prefix.
    QTest::newRow("comment naming no file") << "a" << QStringList{"-t", "timestamp:1"} << "lzini.ini" << "" << false << "another file" << E::OtherFile;
    QTest::newRow("comment naming a longer name") << "a" << QStringList{"-t", "file:lzini.ini.bak"} << "lzini.ini" << "" << false << "another file" << E::OtherFile;
    QTest::newRow("signature flipped") << "a" << QStringList() << "lzini.ini" << "signature" << false << "does not match the file" << E::FileMismatch;
    QTest::newRow("empty signature file") << "a" << QStringList() << "lzini.ini" << "empty" << false << "not a minisign" << E::Malformed;
    QTest::newRow("three lines") << "a" << QStringList() << "lzini.ini" << "drop last" << false << "not a minisign" << E::Malformed;
    QTest::newRow("crlf lines") << "a" << QStringList() << "lzini.ini" << "crlf" << true << "" << E::None;
}

// The file is signed under signedAs; when that name is not "lzini.ini" the same bytes are copied
// there. The signature therefore covers the verified content but names another file.
void TestPlatformNet::signature()
{
    QFETCH(QString, signWith);
    QFETCH(QStringList, options);
    QFETCH(QString, signedAs);
    QFETCH(QString, tamper);
    QFETCH(bool, valid);
    QFETCH(QString, reason);
    QFETCH(Signature::Error, kind);

    QTemporaryDir dir;
    const QString signedFile = dir.filePath(signedAs);
    QVERIFY(writeFile(signedFile, "[bt]\r\nser=2.0\r\n"));
    QVERIFY(Minisign::sign(m_keys.filePath(signWith + QStringLiteral(".key")), signedFile, options));
    QByteArray sig = readFile(signedFile + QStringLiteral(".minisig"));
    const QString file = dir.filePath(QStringLiteral("lzini.ini"));
    if (signedAs != QLatin1String("lzini.ini"))
        QVERIFY(QFile::copy(signedFile, file));

    if (tamper == QLatin1String("file")) {
        QVERIFY(writeFile(file, "[bt]\r\nser=2.1\r\n"));
    } else if (tamper == QLatin1String("comment")) {
        // Appending "\tx" after the file name changes the trusted comment. The global signature
        // over it no longer holds, which must be reported as CommentMismatch.
        sig.replace("file:lzini.ini", "file:lzini.ini\tx");
    } else if (tamper == QLatin1String("signature")) {
        QList<QByteArray> lines = sig.split('\n');
        QByteArray raw = QByteArray::fromBase64(lines[1]);
        raw[20] = char(raw[20] ^ 1);
        lines[1] = raw.toBase64();
        sig = lines.join('\n');
    } else if (tamper == QLatin1String("empty")) {
        sig.clear();
    } else if (tamper == QLatin1String("drop last")) {
        // Trimming first drops the final newline, so removeLast removes the last content line and
        // leaves three of the four.
        QList<QByteArray> lines = sig.trimmed().split('\n');
        lines.removeLast();
        sig = lines.join('\n');
    } else if (tamper == QLatin1String("crlf")) {
        sig.replace("\n", "\r\n");
    }

    QString error;
    // Preset to a kind that no row expects, so a row passes only if verifyFile writes its
    // out-parameter.
    Signature::Error told = Signature::Error::FileUnreadable;
    QCOMPARE(Signature::verifyFile(file, sig, m_key, QStringLiteral("lzini.ini"), &error, &told), valid);
    QCOMPARE(told, kind);
    if (!valid)
        QVERIFY2(error.contains(reason), qPrintable(error));
    // A signature never holds for a key that did not make it.
    QVERIFY(!Signature::verifyFile(file, sig, m_otherKey, QStringLiteral("lzini.ini")) || signWith == QLatin1String("b"));
}

// The whole .pub file, comment line included, must parse to the same key id as the bare key line
// did. A three-character fragment, an empty input and non-base64 text are all refused.
void TestPlatformNet::publicKeyForms()
{
    QFile pub(m_keys.filePath(QStringLiteral("a.pub")));
    QVERIFY(pub.open(QIODevice::ReadOnly));
    const auto whole = Signature::parsePublicKey(pub.readAll());
    QVERIFY(whole);
    QCOMPARE(whole->keyId, m_key.keyId);
    QVERIFY(!Signature::parsePublicKey("RWQ"));
    QVERIFY(!Signature::parsePublicKey(""));
    QVERIFY(!Signature::parsePublicKey("not base64 at all!"));
}

// One table of downloads from a real server: what the client says and which
// files lie in the local folder afterwards. A file of the target's name is
// there before each download; it is replaced only by a complete file.
void TestPlatformNet::download_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QStringList>("cuts");
    QTest::addColumn<bool>("rejectByCheck");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("localAfter");

    const QByteArray old = "old local file";
    // "<server>" in localAfter stands for the 300000 generated bytes. A cut "name:N" makes the
    // test server stop sending that file after N bytes, so 299999 is exactly one byte short and 0
    // sends nothing.
    QTest::newRow("complete") << "web/LzBrowser/lzup.dll" << QStringList() << false << true << int(FtpClient::Error::None) << QByteArray("<server>");
    QTest::newRow("empty file") << "web/LzBrowser/empty.dll" << QStringList() << false << true << int(FtpClient::Error::None) << QByteArray();
    QTest::newRow("missing file") << "web/LzBrowser/nothere.dll" << QStringList() << false << false << int(FtpClient::Error::RemoteMissing) << old;
    QTest::newRow("missing folder") << "web/Nothing/lzup.dll" << QStringList() << false << false << int(FtpClient::Error::RemoteMissing) << old;
    QTest::newRow("cut in the middle") << "web/LzBrowser/lzup.dll" << QStringList{"lzup.dll:150000"} << false << false << int(FtpClient::Error::Transfer) << old;
    QTest::newRow("cut at first byte") << "web/LzBrowser/lzup.dll" << QStringList{"lzup.dll:0"} << false << false << int(FtpClient::Error::Transfer) << old;
    QTest::newRow("one byte short") << "web/LzBrowser/lzup.dll" << QStringList{"lzup.dll:299999"} << false << false << int(FtpClient::Error::Transfer) << old;
    QTest::newRow("refused by check") << "web/LzBrowser/lzup.dll" << QStringList() << true << false << int(FtpClient::Error::Rejected) << old;
    // The space, the '#' and the non-ASCII characters must be escaped on the way to the server.
    QTest::newRow("name needing escapes") << QStringLiteral("web/LzBrowser/新 版#1.dll") << QStringList() << false << true << int(FtpClient::Error::None) << QByteArray("escaped");
}

void TestPlatformNet::download()
{
    QFETCH(QString, remote);
    QFETCH(QStringList, cuts);
    QFETCH(bool, rejectByCheck);
    QFETCH(bool, ok);
    QFETCH(int, error);
    QFETCH(QByteArray, localAfter);

    QTemporaryDir root, local;
    // The formula gives bytes that vary with position, so a short, shifted or reordered file
    // cannot match. For example, i = 1 gives 7919 >> 3 = 989, stored as 221 with 8-bit char, and i
    // = 0 gives 0.
    QByteArray content(300000, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((unsigned(i) * 7919u) >> 3);
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/lzup.dll")), content));
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/empty.dll")), QByteArray()));
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/新 版#1.dll")), "escaped"));
    FtpTestServer server;
    QVERIFY2(server.start(root.path(), QStringLiteral("lzup"), QStringLiteral("pw"), cuts), qPrintable(server.error()));

    const QString target = local.filePath(QStringLiteral("lzup.dll"));
    // Must equal the `old` value in download_data, which failing rows expect to find untouched.
    QVERIFY(writeFile(target, "old local file"));
    FtpClient ftp;
    ftp.setHost(server.address());
    ftp.setUser(QStringLiteral("lzup"), QStringLiteral("pw"));
    QVERIFY2(ftp.connectToServer(), qPrintable(ftp.errorString()));
    QString checkedPath;
    // The check receives the downloaded file under a temporary path and can refuse it with a
    // reason. Recording the path shows the check ran before the file took the target's name.
    const bool result = ftp.download(remote, target, [&](const QString &temporary, QString *reason) {
        checkedPath = temporary;
        *reason = QStringLiteral("no");
        return !rejectByCheck;
    });
    QVERIFY2(result == ok, qPrintable(ftp.errorString()));
    QCOMPARE(int(ftp.error()), error);
    QCOMPARE(readFile(target), localAfter == "<server>" ? content : localAfter);
    // Nothing but the target is left: no temporary file of a failed transfer.
    QCOMPARE(filesIn(local.path()), QStringList{QStringLiteral("lzup.dll")});
    // Left empty when the check was never reached, as in the missing-file and cut rows.
    if (!checkedPath.isEmpty())
        QVERIFY(checkedPath != target);
    // The connection still serves another file after a failure.
    QByteArray small;
    // A 100-byte limit is ample for the 7-byte file; this proves the session still works after a
    // failed or refused transfer.
    QVERIFY2(ftp.fetch(QStringLiteral("web/LzBrowser/新 版#1.dll"), &small, 100), qPrintable(ftp.errorString()));
    QCOMPARE(small, QByteArray("escaped"));
}

void TestPlatformNet::failedLoginsAndDeadServers_data()
{
    QTest::addColumn<QString>("address");  // "<server>" for the running one
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("error");

    QTest::newRow("logged in") << "<server>" << "pw" << int(FtpClient::Error::None);
    QTest::newRow("wrong password") << "<server>" << "wrong" << int(FtpClient::Error::Login);
    QTest::newRow("nobody listening") << "<dead>" << "pw" << int(FtpClient::Error::Connect);
    QTest::newRow("empty address") << "" << "pw" << int(FtpClient::Error::BadAddress);
    QTest::newRow("address with a path") << "127.0.0.1/web" << "pw" << int(FtpClient::Error::BadAddress);
}

void TestPlatformNet::failedLoginsAndDeadServers()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(int, error);
    QTemporaryDir root, local;
    FtpTestServer server;
    // The server is started for every row, including the dead and empty addresses, so only the
    // address decides the outcome.
    QVERIFY2(server.start(root.path(), QStringLiteral("lzup"), QStringLiteral("pw")), qPrintable(server.error()));
    if (address == QLatin1String("<server>"))
        address = server.address();
    else if (address == QLatin1String("<dead>"))
        address = QStringLiteral("127.0.0.1:%1").arg(FtpTestServer::deadPort());

    FtpClient ftp;
    ftp.setHost(address);
    ftp.setUser(QStringLiteral("lzup"), password);
    QCOMPARE(ftp.connectToServer(), error == int(FtpClient::Error::None));
    QCOMPARE(int(ftp.error()), error);
    QCOMPARE(ftp.isConnected(), error == int(FtpClient::Error::None));
    // The password never appears in what is shown to a user.
    QVERIFY(!ftp.errorString().contains(QLatin1String("wrong")));
    // The server root is empty, so this download fails even in the "logged in" row. Every row must
    // leave the local folder empty.
    QVERIFY(!ftp.download(QStringLiteral("web/LzBrowser/lzini.ini"), local.filePath(QStringLiteral("lzini.ini"))));
    QCOMPARE(filesIn(local.path()), QStringList());
}

// A server that takes the connection and never says a word: the client gives
// up after its connect time-out instead of waiting forever.
void TestPlatformNet::silentServerTimesOut()
{
    // Port 0 lets the system pick a free port. The server accepts the connection but never sends a
    // greeting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    FtpTimeouts t;
    t.connectMs = 1500;
    t.acceptMs = 1500;
    t.stallSeconds = 2;
    FtpClient ftp(t);
    ftp.setHost(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    ftp.setUser(QStringLiteral("u"), QStringLiteral("p"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ftp.connectToServer());
    QCOMPARE(int(ftp.error()), int(FtpClient::Error::Connect));
    // The bound is far above the 1500 ms limits, leaving room for slow machines while still
    // catching a client that waits forever.
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
}

// The server agrees to connect back for the data but never does (a firewall
// in between): the transfer gives up after the accept time-out and leaves
// nothing behind.
void TestPlatformNet::dataConnectionNeverComes()
{
    QTemporaryDir root, local;
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/lzini.ini")), "[bt]\nser=2.0\n"));
    FtpTestServer server;
    QVERIFY2(server.start(root.path(), QStringLiteral("lzup"), QStringLiteral("pw"), {}, {QStringLiteral("--never-connect")}),
             qPrintable(server.error()));
    // stallSeconds is set far above acceptMs, so only the 1500 ms accept limit can end the
    // transfer within the 20000 ms bound. connectMs only has to cover the login.
    FtpTimeouts t;
    t.connectMs = 5000;
    t.acceptMs = 1500;
    t.stallSeconds = 30;
    FtpClient ftp(t);
    ftp.setHost(server.address());
    ftp.setUser(QStringLiteral("lzup"), QStringLiteral("pw"));
    QVERIFY(ftp.connectToServer());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ftp.download(QStringLiteral("web/LzBrowser/lzini.ini"), local.filePath(QStringLiteral("lzini.ini"))));
    QCOMPARE(int(ftp.error()), int(FtpClient::Error::Transfer));
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(filesIn(local.path()), QStringList());
}

// remoteSize returns -1 for a missing file. The fetch limit is inclusive: the 5000-byte file fails
// at 4999 with TooLarge and passes at 5000. setMaxFileSize then refuses the same file in download,
// leaving no local file.
void TestPlatformNet::sizeFetchAndLimits()
{
    QTemporaryDir root, local;
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/lzini.ini")), QByteArray(5000, 'x')));
    FtpTestServer server;
    QVERIFY2(server.start(root.path(), QStringLiteral("lzup"), QStringLiteral("pw")), qPrintable(server.error()));
    FtpClient ftp;
    ftp.setHost(server.address());
    ftp.setUser(QStringLiteral("lzup"), QStringLiteral("pw"));
    QVERIFY(ftp.connectToServer());
    QCOMPARE(ftp.remoteSize(QStringLiteral("web/LzBrowser/lzini.ini")), qint64(5000));
    QCOMPARE(ftp.remoteSize(QStringLiteral("web/LzBrowser/none.ini")), qint64(-1));
    QByteArray content;
    QVERIFY(!ftp.fetch(QStringLiteral("web/LzBrowser/lzini.ini"), &content, 4999));
    QCOMPARE(int(ftp.error()), int(FtpClient::Error::TooLarge));
    QVERIFY(ftp.fetch(QStringLiteral("web/LzBrowser/lzini.ini"), &content, 5000));
    QCOMPARE(content.size(), 5000);
    ftp.setMaxFileSize(100);
    const QString target = local.filePath(QStringLiteral("lzini.ini"));
    QVERIFY(!ftp.download(QStringLiteral("web/LzBrowser/lzini.ini"), target));
    QCOMPARE(int(ftp.error()), int(FtpClient::Error::TooLarge));
    QCOMPARE(filesIn(local.path()), QStringList());
    ftp.disconnect();
    QVERIFY(!ftp.isConnected());
}

// Three ways to lack libcurl: a name that is not found, a file that is not a shared library, and a
// real library without libcurl's functions. "<dir>" is replaced by a temporary folder in the test.
void TestPlatformNet::curlLibraryMissing_data()
{
    QTest::addColumn<QString>("library");  // a name to search for, or a file in a temporary folder

    QTest::newRow("no such library") << "libcurl-missing.so.4";
    QTest::newRow("not a library") << "<dir>/text.so";
    QTest::newRow("a library without libcurl") << "libc.so.6";
}

// Without a loadable libcurl every call fails as a connection failure that
// names the library, even with a server ready; once the library is back,
// transfers work again.
void TestPlatformNet::curlLibraryMissing()
{
    QFETCH(QString, library);
    QTemporaryDir root, local, libraries;
    QVERIFY(writeFile(root.filePath(QStringLiteral("web/LzBrowser/lzini.ini")), "[bt]\nser=2.0\n"));
    QVERIFY(writeFile(libraries.filePath(QStringLiteral("text.so")), "not a shared library\n"));
    library.replace(QLatin1String("<dir>"), libraries.path());
    FtpTestServer server;
    QVERIFY2(server.start(root.path(), QStringLiteral("lzup"), QStringLiteral("pw")), qPrintable(server.error()));
    const QString target = local.filePath(QStringLiteral("lzini.ini"));
    QVERIFY(writeFile(target, "old"));

    // The scope guard puts the default library back even when a QVERIFY below returns early, so
    // later tests are not left without libcurl.
    CurlLibrary::setFileName(library);
    auto restore = qScopeGuard([] { CurlLibrary::setFileName(QString()); });
    FtpClient ftp;
    ftp.setHost(server.address());
    ftp.setUser(QStringLiteral("lzup"), QStringLiteral("pw"));
    auto failedOnLibrary = [&] {
        return ftp.error() == FtpClient::Error::Connect && ftp.errorString().contains(library) && !ftp.isConnected();
    };
    QVERIFY(!ftp.connectToServer());
    QVERIFY2(failedOnLibrary(), qPrintable(ftp.errorString()));
    QCOMPARE(ftp.remoteSize(QStringLiteral("web/LzBrowser/lzini.ini")), qint64(-1));
    QVERIFY2(failedOnLibrary(), qPrintable(ftp.errorString()));
    // Preset so the test can see that a failed fetch clears its output rather than leaving old
    // content.
    QByteArray content = "stale";
    QVERIFY(!ftp.fetch(QStringLiteral("web/LzBrowser/lzini.ini"), &content, 100));
    QVERIFY2(failedOnLibrary(), qPrintable(ftp.errorString()));
    QVERIFY(content.isEmpty());
    QVERIFY(!ftp.download(QStringLiteral("web/LzBrowser/lzini.ini"), target));
    QVERIFY2(failedOnLibrary(), qPrintable(ftp.errorString()));
    QCOMPARE(readFile(target), QByteArray("old"));
    QCOMPARE(filesIn(local.path()), QStringList{QStringLiteral("lzini.ini")});

    // The guard is dismissed and the default restored by hand, so the rest of the test runs with
    // the working library. The same client, never connected before, must then succeed.
    restore.dismiss();
    CurlLibrary::setFileName(QString());
    QVERIFY2(ftp.fetch(QStringLiteral("web/LzBrowser/lzini.ini"), &content, 100), qPrintable(ftp.errorString()));
    QCOMPARE(content, QByteArray("[bt]\nser=2.0\n"));
}

// The publish script lays out the three files and their signatures, which
// hold for the build's key and name their files.
void TestPlatformNet::publishScriptLaysOutSignedUpdate()
{
    // The build folder mimics the script's inputs: the browser executable under app/, the updater,
    // and key "a" copied as the signing key and as the built-in public key.
    QTemporaryDir build, out;
    QVERIFY(writeFile(build.filePath(QStringLiteral("app/岚舟浏览器.exe")), "browser build"));
    QVERIFY(writeFile(build.filePath(QStringLiteral("updater.bin")), "updater build"));
    QDir().mkpath(build.filePath(QStringLiteral("update-keys")));
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("a.key")), build.filePath(QStringLiteral("update-keys/lzup.key"))));
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("a.pub")), build.filePath(QStringLiteral("update-keys/built-in.pub"))));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LZ_BUILD_DIR"), build.path());
    // This address must reappear as ip/dz in the published lzini.ini.
    env.insert(QStringLiteral("LZ_UPDATE_ADDRESS"), QStringLiteral("127.0.0.1:2121"));
    p.setProcessEnvironment(env);
    p.start(QDir(sourceDir()).filePath(QStringLiteral("scripts/publish-update")),
            {QStringLiteral("2.0"), out.path(), build.filePath(QStringLiteral("updater.bin"))});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    const QString folder = out.filePath(QStringLiteral("web/LzBrowser"));
    // Exactly three files plus a .minisig beside each. The executable is published as
    // LzBrowser.dll and the updater as lzup.dll, with contents unchanged.
    QCOMPARE(filesIn(folder), (QStringList{"LzBrowser.dll", "LzBrowser.dll.minisig", "lzini.ini", "lzini.ini.minisig",
                                           "lzup.dll", "lzup.dll.minisig"}));
    QCOMPARE(readFile(folder + QStringLiteral("/LzBrowser.dll")), QByteArray("browser build"));
    QCOMPARE(readFile(folder + QStringLiteral("/lzup.dll")), QByteArray("updater build"));
    IniFile ini;
    QVERIFY(ini.load(folder + QStringLiteral("/lzini.ini")));
    QCOMPARE(ini.value(QStringLiteral("bt"), QStringLiteral("ser")), QStringLiteral("2.0"));
    QCOMPARE(ini.value(QStringLiteral("ip"), QStringLiteral("dz")), QStringLiteral("127.0.0.1:2121"));
    for (const char *name : {"lzini.ini", "lzup.dll", "LzBrowser.dll"}) {
        QString error;
        QVERIFY2(Signature::verifyFileWithSignatureBeside(folder + QLatin1Char('/') + QLatin1String(name), m_key,
                                                          QLatin1String(name), &error),
                 qPrintable(error));
    }
    // A valid signature still fails under another name, because the signed name is part of what is
    // checked.
    QVERIFY(!Signature::verifyFileWithSignatureBeside(folder + QStringLiteral("/lzup.dll"), m_key,
                                                      QStringLiteral("LzBrowser.dll")));

    // A key that does not match the build's is refused before anything is published.
    QTemporaryDir out2;
    // Key "b" does not match the built-in public key "a". The script must exit with an error and
    // publish nothing into out2.
    env.insert(QStringLiteral("LZ_UPDATE_SECRET_KEY"), m_keys.filePath(QStringLiteral("b.key")));
    p.setProcessEnvironment(env);
    p.start(QDir(sourceDir()).filePath(QStringLiteral("scripts/publish-update")),
            {QStringLiteral("2.0"), out2.path(), build.filePath(QStringLiteral("updater.bin"))});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    QCOMPARE(filesIn(out2.filePath(QStringLiteral("web/LzBrowser"))), QStringList());
}

QTEST_GUILESS_MAIN(TestPlatformNet)
#include "tst_platform_net.moc"
