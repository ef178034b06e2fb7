#include "ui/online/TaskProgress.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <algorithm>
#include <limits>

#include "ui/QtText.h"

namespace irt {

namespace {

// The window grows, never shrinks, until its layout shows the whole of a
// word-wrapped text: a long status must not lose its first and last lines to a
// window sized for "Please wait...".
void growToShow(QWidget* Window) {
    QLayout* layout = Window->layout();
    if (!layout) return;
    layout->activate();
    const int width = std::max(Window->width(), layout->totalMinimumSize().width());
    const int height = std::max(Window->height(), layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                              : layout->totalSizeHint().height());
    if (width != Window->width() || height != Window->height()) Window->resize(width, height);
}

} // namespace

TTaskProgress::TTaskProgress(QLabel* Status, QProgressBar* Gauge, std::function<void(bool Done)> Finished,
                             QObject* Parent)
    : QObject(Parent), status_(Status), gauge_(Gauge), finished_(std::move(Finished)) {}

TTaskEvents TTaskProgress::Events() {
    TTaskEvents e;
    e.Status = [this](const std::string& Text) {
        QMetaObject::invokeMethod(this, [this, Text] { ShowStatus(FromCp936(Text)); }, Qt::QueuedConnection);
    };
    e.Progress = [this](int64_t Now, int64_t Total) {
        QMetaObject::invokeMethod(this, [this, Now, Total] { showProgress(Now, Total); }, Qt::QueuedConnection);
    };
    e.Finished = [this](bool Done) {
        QMetaObject::invokeMethod(
            this,
            [this, Done] {
                // A small file can end before any progress was reported.
                if (Done) gauge_->setValue(gauge_->maximum());
                if (finished_) finished_(Done);
            },
            Qt::QueuedConnection);
    };
    return e;
}

void TTaskProgress::ShowStatus(const QString& Text) {
    status_->setText(Text);
    growToShow(status_->window());
}

void TTaskProgress::showProgress(int64_t Now, int64_t Total) {
    constexpr int64_t Most = std::numeric_limits<int>::max();
    // A new transfer starts from nothing; a known size becomes the gauge's end.
    if (Total > 0) gauge_->setMaximum(int(std::min(Total, Most)));
    gauge_->setValue(int(std::clamp<int64_t>(Now, 0, gauge_->maximum())));
}

} // namespace irt
