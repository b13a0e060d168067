/*
 * Marks copied data process-wide and provides a guard that clears it later. A static switch
 * decides whether MarkIfSecret adds the hint, and each marked QMimeData is recorded in markedData
 * until it is destroyed. The guard listens to QClipboard::changed: when the clipboard or the
 * selection holds a recorded object, it remembers that object and starts the mode's single-shot
 * timer. When the timer fires, it clears the mode only if the same recorded object is still there.
 */
#include "gui/common/SecretClipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

using namespace std::chrono_literals;

namespace {

bool secretCopies = false;
// The data objects this program marked and that still exist: the clipboard holds a secret of ours
// exactly when it holds one of these. Another program's data, even one carrying the same hint, is never
// taken for ours.
QSet<const QMimeData*> markedData;

} // namespace

const QString SecretClipboard::kHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray SecretClipboard::kHintValue = QByteArrayLiteral("secret");

void SecretClipboard::SetSecret(bool secret) {
    secretCopies = secret;
}

bool SecretClipboard::Secret() {
    return secretCopies;
}

void SecretClipboard::MarkIfSecret(QMimeData* data) {
    if (!data || !secretCopies) {
        return;
    }
    data->setData(kHintFormat, kHintValue);
    markedData.insert(data);
    // Dropping the pointer on destruction keeps a freed address, reused by a later object, from
    // passing as ours.
    QObject::connect(data, &QObject::destroyed, [data] { markedData.remove(data); });
}

void SecretClipboard::CopyText(const QString& text, QClipboard::Mode mode) {
    // Marked before it is handed over, so the changed signal the hand-over sends already finds it
    // in markedData; the clipboard owns it from then on.
    auto* data = new QMimeData;
    data->setText(text);
    MarkIfSecret(data);
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

bool SecretClipboard::IsMarked(const QMimeData* data) {
    // Checks the hint alone, so data from another program that carries it counts too.
    return data && data->data(kHintFormat) == kHintValue;
}

SecretClipboard::SecretClipboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent), m_clipboard(clipboard) {
    for (Watch* watch : {&m_clipboardWatch, &m_selectionWatch}) {
        watch->timer.setSingleShot(true);
    }
    connect(&m_clipboardWatch.timer, &QTimer::timeout, this, [this] { clearIfOurs(QClipboard::Clipboard); });
    connect(&m_selectionWatch.timer, &QTimer::timeout, this, [this] { clearIfOurs(QClipboard::Selection); });
    connect(m_clipboard, &QClipboard::changed, this, &SecretClipboard::onChanged);
}

SecretClipboard::~SecretClipboard() {
    clearNow();
}

void SecretClipboard::setClearDelay(std::chrono::milliseconds delay) {
    m_delay = delay;
    for (Watch* watch : {&m_clipboardWatch, &m_selectionWatch}) {
        if (m_delay <= 0ms) {
            watch->timer.stop();
        } else if (watch->data) {
            watch->timer.start(m_delay); // the new delay counts from now
        }
    }
}

SecretClipboard::Watch* SecretClipboard::watchFor(QClipboard::Mode mode) {
    switch (mode) {
    case QClipboard::Clipboard:
        return &m_clipboardWatch;
    case QClipboard::Selection:
        return &m_selectionWatch;
    // The find buffer, or any other mode, has no watch and is ignored by both callers.
    default:
        return nullptr;
    }
}

void SecretClipboard::onChanged(QClipboard::Mode mode) {
    Watch* watch = watchFor(mode);
    if (!watch) {
        return;
    }
    const QMimeData* now = m_clipboard->mimeData(mode);
    if (now && markedData.contains(now)) {
        watch->data = now;
        if (m_delay > 0ms) {
            watch->timer.start(m_delay); // a new copy counts from now
        }
    } else {
        // Something else replaced our secret: nothing of ours to take away any more.
        watch->data = nullptr;
        watch->timer.stop();
    }
}

void SecretClipboard::clearIfOurs(QClipboard::Mode mode) {
    Watch* watch = watchFor(mode);
    if (!watch || !watch->data) {
        return;
    }
    const QMimeData* now = m_clipboard->mimeData(mode);
    const bool ours = now == watch->data && markedData.contains(now);
    // The watch is reset before clear, since clearing changes the clipboard and onChanged may run
    // for that change.
    watch->data = nullptr;
    watch->timer.stop();
    if (ours) {
        m_clipboard->clear(mode);
        emit cleared(mode);
    }
}

void SecretClipboard::clearNow() {
    clearIfOurs(QClipboard::Clipboard);
    clearIfOurs(QClipboard::Selection);
}
