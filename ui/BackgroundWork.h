#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include <QObject>

class QPushButton;
class QThread;
class QWidget;

namespace gentrans {

// One computation at a time on a thread of its own, so the window stays responsive while a
// test-bench run or a fit takes seconds. The job gets copies of what it reads and touches no
// widget; what it returns (the showing of its result) runs on the GUI thread, inside `finish`
// so the window's failure handling sees a failure of either part. The job is handed a flag that
// cancel() sets; it passes it to the model's search, which then ends early.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(const std::atomic<bool>& cancelled)>;
    using Finish = std::function<void(const std::function<void()>&)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    // A job still running is cancelled, then waited for: it holds no widget, but its thread must end.
    ~BackgroundWork() override;

    // Does nothing while a job runs.
    void start(Job job, Finish finish);
    bool running() const { return thread_ != nullptr; }
    // Asks the running job to end; once it has, `cancelledDone` is emitted instead of `finish`,
    // whatever the job gave (a result that beat the request is not shown either).
    void cancel();

    // A "Cancel" button for this work, enabled while a job runs.
    QPushButton* makeCancelButton(QWidget* parent, const QString& objectName);

signals:
    void runningChanged(bool running);
    void cancelledDone();

private:
    QThread* thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace gentrans
