#pragma once

#include <exception>
#include <functional>

#include <QObject>

class QThread;

namespace gentrans {

// One computation at a time on a thread of its own, so the window stays responsive while a
// test-bench run or a fit takes seconds. The job gets copies of what it reads and touches no
// widget; what it returns (the showing of its result) runs on the GUI thread, inside `finish`
// so the window's failure handling sees a failure of either part.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery()>;
    using Finish = std::function<void(const std::function<void()>&)>;

    explicit BackgroundWork(QObject* parent = nullptr);
    // A job still running is waited for: it holds no widget, but its thread must end.
    ~BackgroundWork() override;

    // Does nothing while a job runs.
    void start(Job job, Finish finish);
    bool running() const { return thread_ != nullptr; }

signals:
    void runningChanged(bool running);

private:
    QThread* thread_ = nullptr;
};

}  // namespace gentrans
