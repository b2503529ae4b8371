/*
 * Holds a multi-line text field that keeps the bytes it is given unchanged and shows them decoded,
 * along with a push button whose handler cannot throw into Qt. Each append is decoded on its own,
 * and a UTF-8 sequence or CR/LF pair split across two appends is joined through m_pending and
 * m_lastWasCR. A burst of appends goes into one open edit block, which is closed at the next
 * event-loop turn or as soon as any event, scroll or SetText reaches the field. Redraws are held
 * back to at most one per 16 ms frame while text streams in.
 */
#include "gui/Controls.h"

#include "core/Runtime.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <utility>

namespace framework {
namespace {

// Length of the UTF-8 sequence that starts with this byte, 0 when it cannot start one.
int sequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 can only start overlong two-byte forms, and 0xF5 and above would go past
    // U+10FFFF, so they return 0. For example, 0xC3 returns 2.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether the second byte is allowed after this lead byte (rules out overlong forms,
// surrogates and code points past U+10FFFF).
bool secondByteFits(unsigned char lead, unsigned char second)
{
    if ((second & 0xC0) != 0x80)
        return false;
    switch (lead) {
    // 0xE0 needs a second byte of at least 0xA0 (below that is overlong), and 0xED allows at most
    // 0x9F, which excludes the surrogates U+D800 to U+DFFF.
    case 0xE0:
        return second >= 0xA0;
    case 0xED:
        return second <= 0x9F;
    case 0xF0:
        return second >= 0x90;
    case 0xF4:
        return second <= 0x8F;
    default:
        return true;
    }
}

} // namespace

EditField::EditField(QWidget* parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

EditField::~EditField()
{
    // Closes an edit block that is still open when the field is destroyed before the deferred
    // layout has run.
    if (m_gathering)
        m_appending.endEditBlock();
}

void EditField::SetText(const QByteArray& text)
{
    // Closes any open block, then drops the pending bytes and the CR state, so nothing left over
    // from the old text joins the new text.
    layOutAppended();
    m_text.clear();
    m_pending.clear();
    m_lastWasCR = false;
    clear();
    AppendText(text);
}

void EditField::AppendText(const QByteArray& text)
{
    if (text.isEmpty())
        return;
    holdRedrawForAFrame();
    m_text += text;
    const QString shown = displayText(text);
    // This is empty when every byte is held pending or the piece is only the LF that follows a CR;
    // m_text still records the bytes.
    if (shown.isEmpty())
        return;
    // Only the first append of a burst opens the block and schedules a zero-delay close; later
    // appends insert into the same block.
    if (!m_gathering) {
        m_appending = QTextCursor(document());
        m_appending.beginEditBlock();
        m_gathering = true;
        QTimer::singleShot(0, this, [this] { layOutAppended(); });
    }
    m_appending.movePosition(QTextCursor::End);
    m_appending.insertText(shown);
}

void EditField::layOutAppended()
{
    if (!m_gathering)
        return;
    m_gathering = false;
    m_appending.endEditBlock();
    m_appending = QTextCursor();
    // std::exchange reads the request and clears it, so each ScrollToEndWhenLaidOut scrolls at
    // most once.
    if (std::exchange(m_endWanted, false))
        ScrollToEnd();
}

bool EditField::event(QEvent* event)
{
    // Any event, such as a resize, paint or key press, closes the block first, so the event sees
    // text that is already laid out.
    layOutAppended();
    return QPlainTextEdit::event(event);
}

bool EditField::viewportEvent(QEvent* event)
{
    layOutAppended();
    return QPlainTextEdit::viewportEvent(event);
}

void EditField::holdRedrawForAFrame()
{
    if (!updatesEnabled())
        return; // held already; the timer lets the next frame be drawn
    // For example, when the last draw was allowed 10 ms ago, updates are switched off and switched
    // back on after 6 ms.
    if (m_lastDrawAllowed.isValid() && m_lastDrawAllowed.elapsed() < FrameMilliseconds) {
        setUpdatesEnabled(false);
        QTimer::singleShot(FrameMilliseconds - int(m_lastDrawAllowed.elapsed()), this, [this] {
            setUpdatesEnabled(true);
            m_lastDrawAllowed.restart();
        });
        return;
    }
    m_lastDrawAllowed.restart();
}

QString EditField::displayText(const QByteArray& text)
{
    const QByteArray bytes = m_pending + text;
    m_pending.clear();
    QString shown;
    shown.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c == '\r' || c == '\n') {
            // "\r\n" gives one break while "\n\n" and "\r\r" give two each; the flag carries a CR
            // at the end of a piece over to the next append.
            if (!(c == '\n' && m_lastWasCR))
                shown += QChar(u'\n');
            m_lastWasCR = c == '\r';
            ++i;
            continue;
        }
        m_lastWasCR = false;
        const int length = sequenceLength(c);
        if (length == 1) {
            shown += QChar(c);
            ++i;
            continue;
        }
        // Check the continuation bytes that are here; a sequence cut by the end of this
        // piece waits for the next one.
        bool valid = length > 0;
        int have = 1;
        // Only the bytes present are checked, and the loop stops at the first byte that breaks the
        // sequence.
        while (valid && have < length && i + have < size) {
            const unsigned char next = data[i + have];
            valid = have == 1 ? secondByteFits(c, next) : (next & 0xC0) == 0x80;
            if (valid)
                ++have;
        }
        // For example, a piece ending in E2 82 is valid so far with have = 2 of 3, so those bytes
        // wait in m_pending.
        if (valid && have < length) {
            m_pending = bytes.mid(i);
            break;
        }
        if (valid && have == length) {
            shown += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            // For C3 41, the C3 is shown as 'Ã', and 0x41 is read again on the next pass as 'A'.
            shown += QChar(c); // not UTF-8: show the byte as its Latin-1 letter
            ++i;
        }
    }
    return shown;
}

void EditField::SetScrollPosition(int position)
{
    layOutAppended();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(qMin(position, bar->maximum()));
}

void EditField::ScrollToEnd()
{
    layOutAppended();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

void EditField::ScrollToEndWhenLaidOut()
{
    // The scroll is left to layOutAppended while a block is still gathering, since the scroll
    // bar's maximum does not yet count that text.
    if (m_gathering)
        m_endWanted = true;
    else
        ScrollToEnd();
}

void EditField::Refresh(bool immediately)
{
    // repaint() draws synchronously, while update() queues a paint for the event loop.
    if (immediately)
        viewport()->repaint();
    else
        viewport()->update();
}

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {}

void PushButton::setActionHandler(std::function<void()> handler)
{
    // An exception that leaves the handler goes to the unhandled-exception routine here,
    // before it would have to unwind through the toolkit's signal delivery.
    connect(this, &QPushButton::clicked, this, [handler = std::move(handler)] {
        try {
            handler();
        } catch (const std::exception& exception) {
            unhandledException(&exception);
        } catch (...) {
            unhandledException(nullptr);
        }
    });
}

} // namespace framework
