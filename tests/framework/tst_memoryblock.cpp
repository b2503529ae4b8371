/*
 * Checks MemoryBlock, a fixed-size byte buffer whose copies share storage. New blocks are zeroed,
 * strings are cut to fit, and integers round-trip; writes that would pass the end are dropped and
 * reads there give zero or empty. A default-constructed block is nil and raises
 * NilObjectException.
 */
#include "core/MemoryBlock.h"
#include "core/NilObjectException.h"
#include "support/TestMain.h"

#include <QTest>

using framework::MemoryBlock;

class TestMemoryBlock : public QObject
{
    Q_OBJECT

private slots:
    void newBlockIsZeroed();
    void stringsStayInsideTheBlock();
    void integersKeepTheirValue();
    void usingNilRaises();
};

void TestMemoryBlock::newBlockIsZeroed()
{
    const MemoryBlock block(8192);
    QCOMPARE(block.Size(), 8192);
    QCOMPARE(QByteArray(block.address(), block.Size()), QByteArray(8192, '\0'));
    QCOMPARE(block.CString(0), QByteArray());
    // Copies share the bytes, as the address handed to a system call does.
    const MemoryBlock copy = block;
    copy.setByte(3, 0x41);
    QCOMPARE(block.Byte(3), quint8(0x41));
}

void TestMemoryBlock::stringsStayInsideTheBlock()
{
    const MemoryBlock block(16);
    block.setPString(0, "abc");
    QCOMPARE(block.Byte(0), quint8(3));
    QCOMPARE(block.PString(0), QByteArray("abc"));
    // A length byte precedes the text, so CString(1) reads the same bytes, stopped by the zero the
    // new block already held.
    QCOMPARE(block.CString(1), QByteArray("abc"));

    // Cut to what fits: 15 bytes after the length byte.
    block.setPString(0, QByteArray(40, 'x'));
    QCOMPARE(block.PString(0), QByteArray(15, 'x'));
    const MemoryBlock name(256);
    name.setPString(0, QByteArray(300, 'y'));
    // Even a 256-byte block stops at 255, the most one length byte holds.
    QCOMPARE(name.PString(0), QByteArray(255, 'y'));

    // A C string runs to the end of the block when no NUL stops it.
    const MemoryBlock full(4);
    full.setStringValue(0, "wxyz");
    QCOMPARE(full.CString(0), QByteArray("wxyz"));
    QCOMPARE(full.CString(2), QByteArray("yz"));
    QCOMPARE(full.CString(4), QByteArray());
    QCOMPARE(full.CString(5), QByteArray());
    full.setCString(0, "abcd"); // no room for its NUL
    QCOMPARE(full.CString(0), QByteArray("wxyz"));
    full.setCString(0, "ab");
    QCOMPARE(full.CString(0), QByteArray("ab"));
    full.setStringValue(2, "too long");
    // The oversized setStringValue wrote nothing, so the block is "ab", the NUL setCString wrote,
    // then the old z.
    QCOMPARE(full.StringValue(0, 4), QByteArray("ab\0z", 4));
}

void TestMemoryBlock::integersKeepTheirValue()
{
    const MemoryBlock block(8);
    block.setShort(0, -100);
    block.setLong(2, -60031);
    QCOMPARE(block.Short(0), qint16(-100));
    QCOMPARE(block.Long(2), qint32(-60031));
    // setLong(6) needs bytes 6 to 9 of an 8-byte block, so nothing is written; Long(-1) likewise
    // reads 0.
    block.setLong(6, 1); // does not fit
    QCOMPARE(block.Short(6), qint16(0));
    QCOMPARE(block.Long(-1), qint32(0));
}

void TestMemoryBlock::usingNilRaises()
{
    const MemoryBlock nil;
    QVERIFY(nil.isNil());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.address());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.setPString(0, "a"));
    QVERIFY_THROWS_EXCEPTION(NilObjectException, nil.CString(0));
}

PPD_TEST_MAIN(TestMemoryBlock)
#include "tst_memoryblock.moc"
