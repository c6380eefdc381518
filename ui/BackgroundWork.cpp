#include "ui/BackgroundWork.h"

#include <memory>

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
    disconnect(thread_, nullptr, this, nullptr);
    thread_->wait();
    delete thread_;
}

void BackgroundWork::start(Job job, Finish finish) {
    if (thread_ != nullptr) return;
    auto outcome = std::make_shared<Outcome>();
    thread_ = QThread::create([job = std::move(job), outcome] {
        try {
            outcome->delivery = job();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    // Queued to this object's (the GUI) thread: the job's thread has nothing left to do then.
    connect(thread_, &QThread::finished, this, [this, outcome, finish = std::move(finish)] {
        thread_->wait();
        thread_->deleteLater();
        thread_ = nullptr;
        emit runningChanged(false);
        finish([&outcome] {
            if (outcome->failure) std::rethrow_exception(outcome->failure);
            if (outcome->delivery) outcome->delivery();
        });
    });
    thread_->start();
    emit runningChanged(true);
}

}  // namespace gentrans
