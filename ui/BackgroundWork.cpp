/*
 * Runs one job on a thread of its own and brings its result back to this object's thread. Job and
 * finished handler share one Outcome, which the handler reads only after the thread has ended, so
 * it needs no lock. thread_ doubles as the busy mark and is cleared before finish is called, which
 * may therefore start the next job.
 */
#include "ui/BackgroundWork.h"

#include <QPushButton>
#include <QThread>

namespace gentrans {

namespace {

struct Outcome {
    BackgroundWork::Delivery delivery;
    std::exception_ptr failure;
};

}  // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    if (thread_ == nullptr) return;
    // Cut first, so the handler cannot reach an object being destroyed; the thread is then deleted
    // here instead.
    disconnect(thread_, nullptr, this, nullptr);
    cancel();
    thread_->wait();
    delete thread_;
}

void BackgroundWork::start(Job job, Finish finish) {
    if (thread_ != nullptr) return;
    auto outcome = std::make_shared<Outcome>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    thread_ = QThread::create([job = std::move(job), outcome, cancelled] {
        try {
            outcome->delivery = job(*cancelled);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    // Queued to this object's (the GUI) thread: the job's thread has nothing left to do then.
    connect(thread_, &QThread::finished, this, [this, outcome, cancelled, finish = std::move(finish)] {
        thread_->wait();
        thread_->deleteLater();
        thread_ = nullptr;
        cancelled_.reset();
        emit runningChanged(false);
        // Read through the handler's own copy, as cancelled_ is already reset. A failure the job
        // stored is dropped too.
        if (cancelled->load()) {
            emit cancelledDone();
            return;
        }
        finish([&outcome] {
            if (outcome->failure) std::rethrow_exception(outcome->failure);
            if (outcome->delivery) outcome->delivery();
        });
    });
    thread_->start();
    emit runningChanged(true);
}

void BackgroundWork::cancel() {
    if (cancelled_) cancelled_->store(true);
}

QPushButton* BackgroundWork::makeCancelButton(QWidget* parent, const QString& objectName) {
    auto* button = new QPushButton(QStringLiteral("Cancel"), parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Stops the calculation; nothing it found so far is shown"));
    // The signal reports only changes, so a button made during a job needs the present state.
    button->setEnabled(running());
    connect(button, &QPushButton::clicked, this, &BackgroundWork::cancel);
    connect(this, &BackgroundWork::runningChanged, button, &QPushButton::setEnabled);
    return button;
}

}  // namespace gentrans
