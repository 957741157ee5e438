// The source edit view: a file's bytes come back unchanged, typed line
// breaks follow the file, the caption's modified marker, the Insert key's
// overwrite state, and no size limit of its own.

#include "ShellFixture.h"
#include "platform/CommandIds.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace
{
QByteArray HighBytes()
{
    QByteArray bytes;
    for (int i = 128; i <= 255; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Files whose bytes an editor is tempted to change.
void AddFileRows()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("ADD R1, R1, #1\r\nHALT\r\n");
    QTest::newRow("LF") << QByteArray("ADD R1, R1, #1\nHALT\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\nd\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\nc\r");
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0", 5);
    QTest::newRow("bytes 128-255") << HighBytes();
    QTest::newRow("invalid UTF-8") << QByteArray("\xC3\x28 \xC0\xAF \xED\xA0\x80 \xFF\xFE \xE2\x82");
    QTest::newRow("no final line end") << QByteArray(".ORIG x3000\nHALT");
    QTest::newRow("empty file") << QByteArray();
}
} // namespace

class VIRuviViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CShellFixture> m_pShell;

    void Open(const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        m_pShell->Edit().setFocus();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_pShell->Edit().viewport(), key, modifiers);
    }

    QString Caption() const { return m_pShell->Frame().GetWindowText(); }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void savedFileKeepsTheOpenedBytes_data() { AddFileRows(); }
    void savedFileKeepsTheOpenedBytes()
    {
        QFETCH(QByteArray, bytes);
        Open(bytes);
        // Changed behind the editor's back: only a real write restores it.
        m_pShell->Write(QStringLiteral("prog.asm"), "stale");
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), bytes);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void characterTypedAndDeletedAtTheEndLeavesTheBytes_data() { AddFileRows(); }
    void characterTypedAndDeletedAtTheEndLeavesTheBytes()
    {
        QFETCH(QByteArray, bytes);
        Open(bytes);
        Key(Qt::Key_End, Qt::ControlModifier);
        m_pShell->Type(QStringLiteral("x"));
        Key(Qt::Key_Backspace);
        QVERIFY(m_pShell->Doc().IsModified());
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), bytes);
    }

    void typedLineBreakFollowsTheFileLineEnds_data()
    {
        // A null file: the new document of start-up.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("bNewAfterwards");
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("CR LF file") << QByteArray("a\r\nb\r\n") << false << QByteArray("\r\n");
        QTest::newRow("LF file") << QByteArray("a\nb\n") << false << QByteArray("\n");
        QTest::newRow("new document") << QByteArray() << false << QByteArray("\n");
        QTest::newRow("new document after a CR LF file") << QByteArray("a\r\nb\r\n") << true << QByteArray("\n");
    }
    void typedLineBreakFollowsTheFileLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, bNewAfterwards);
        QFETCH(QByteArray, lineBreak);
        if (!bytes.isNull())
            Open(bytes);
        if (bNewAfterwards)
            QVERIFY(FileNew(m_pShell->Doc()));
        const QByteArray before = m_pShell->Edit().GetTextBytes();
        m_pShell->Edit().setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), lineBreak + before);
    }

    void typingMarksTheCaptionOnce()
    {
        Open("HALT\n");
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm"));
        m_pShell->Type(QStringLiteral("a"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
        m_pShell->Type(QStringLiteral("b"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
    }

    void savingRemovesTheMarkerAndTypingAddsItAgain()
    {
        Open("HALT\n");
        m_pShell->Type(QStringLiteral("a"));
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm"));
        m_pShell->Type(QStringLiteral("b"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
    }

    void untitledDocumentIsMarkedToo()
    {
        m_pShell->Type(QStringLiteral("a"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - Untitled *"));
    }

    void insertFlipsOverwriteAndTypingStillInserts()
    {
        Open("abc");
        QSignalSpy changed(&m_pShell->Edit(), &CVIRuviView::overwriteChanged);
        Key(Qt::Key_Insert);
        QVERIFY(m_pShell->Edit().IsOverwrite());
        m_pShell->Type(QStringLiteral("X"));
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("Xabc"));
        Key(Qt::Key_Insert);
        QVERIFY(!m_pShell->Edit().IsOverwrite());
        m_pShell->Type(QStringLiteral("Y"));
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("XYabc"));
        QCOMPARE(changed.count(), 2);
    }

    void autoRepeatedInsertFlipsOnEveryPress()
    {
        Open("abc");
        for (int i = 0; i < 3; ++i)
        {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(&m_pShell->Edit(), &press);
        }
        QVERIFY(m_pShell->Edit().IsOverwrite());
    }

    void shiftInsertPastesWithoutFlippingOverwrite()
    {
        Open("abc");
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        Key(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("PASTEDabc"));
        QVERIFY(!m_pShell->Edit().IsOverwrite());
    }

    void ctrlInsertCopiesWithoutFlippingOverwrite()
    {
        Open("abc");
        QApplication::clipboard()->setText(QStringLiteral("old"));
        m_pShell->Edit().SetSel(0, 2);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        QVERIFY(!m_pShell->Edit().IsOverwrite());
    }

    void fileLargerThanAMebibyteOpensWhole()
    {
        QByteArray bytes;
        while (bytes.size() <= 1048575 + 100000)
            bytes += "        ADD R1, R1, #1 ; line " + QByteArray::number(bytes.size()) + "\r\n";
        Open(bytes);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), bytes);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QVERIFY(!m_pShell->Doc().IsModified());
    }
};

QTEST_MAIN(VIRuviViewTest)
#include "VIRuviViewTest.moc"
