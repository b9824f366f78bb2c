#pragma once
// The one way the core talks to the main frame window: post and send of
// private WM_QX_ messages (model/QXMessages.h) with wParam, lParam and an
// optional typed payload.
//
// Post: queued, the caller goes on. The payload is a heap copy that the
//   receiver owns from then on.
// Send: the caller waits for the handler's result. The payload is borrowed
//   for the call. A send from the user-interface thread is a direct call;
//   from another thread it is a blocking queued call the UI thread serves.
//
// The GUI installs its channel; headless runs install none (GetMainFrame is
// then null and senders do nothing) or the discarding one. Tests use the
// recording channel.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// A typed value carried with a frame message.
class QXFramePayload {
public:
    virtual ~QXFramePayload() = default;
    virtual std::unique_ptr<QXFramePayload> Clone() const = 0;
    virtual const std::type_info& Type() const = 0;

    // The value when it is of type T, else null.
    template <class T> const T* As() const;
};

template <class T>
class QXFramePayloadOf final : public QXFramePayload {
public:
    explicit QXFramePayloadOf(T v) : value(std::move(v)) {}
    std::unique_ptr<QXFramePayload> Clone() const override {
        return std::make_unique<QXFramePayloadOf<T>>(value);
    }
    const std::type_info& Type() const override { return typeid(T); }
    T value;
};

template <class T> const T* QXFramePayload::As() const {
    if (Type() != typeid(T)) return nullptr;
    return &static_cast<const QXFramePayloadOf<T>*>(this)->value;
}

class QXFrameChannel {
public:
    virtual ~QXFrameChannel() = default;

    // Queues the message; the channel owns the payload from now on. False
    // when the message could not be queued (the payload is then freed).
    virtual bool Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                      std::unique_ptr<QXFramePayload> payload) = 0;

    // Delivers the message and returns the handler's result. The payload is
    // valid only during the call. May throw what the handler throws.
    virtual std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                               const QXFramePayload* payload) = 0;

    // Whether the frame shows the download's connection rows; when it does
    // not, the core sends no row updates at all.
    virtual bool ShowsConnectionRows() const { return true; }

    // Typed helpers.
    bool Post(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return Post(msg, wParam, lParam, std::unique_ptr<QXFramePayload>());
    }
    template <class T>
    bool PostWith(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, const T& value) {
        return Post(msg, wParam, lParam, std::make_unique<QXFramePayloadOf<T>>(value));
    }
    std::intptr_t Send(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return Send(msg, wParam, lParam, nullptr);
    }
    template <class T>
    std::intptr_t SendWith(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                           const T& value) {
        QXFramePayloadOf<T> p(value);
        return Send(msg, wParam, lParam, &p);
    }
};

// The installed channel, or null when there is no main frame (start-up,
// shut-down, headless). The pointer is not owned; install null before the
// channel goes away.
QXFrameChannel* GetMainFrame();
void InstallMainFrame(QXFrameChannel* channel);

// Installs a channel for the lifetime of the object, then the previous one.
class QXScopedMainFrame {
public:
    explicit QXScopedMainFrame(QXFrameChannel* channel)
        : saved_(GetMainFrame()) { InstallMainFrame(channel); }
    ~QXScopedMainFrame() { InstallMainFrame(saved_); }
    QXScopedMainFrame(const QXScopedMainFrame&) = delete;
    QXScopedMainFrame& operator=(const QXScopedMainFrame&) = delete;

private:
    QXFrameChannel* saved_;
};

// Accepts and discards every message; sends answer 0.
class QXDiscardFrameChannel final : public QXFrameChannel {
public:
    using QXFrameChannel::Post;
    using QXFrameChannel::Send;
    bool Post(unsigned, std::uintptr_t, std::intptr_t,
              std::unique_ptr<QXFramePayload>) override { return true; }
    std::intptr_t Send(unsigned, std::uintptr_t, std::intptr_t,
                       const QXFramePayload*) override { return 0; }
    bool ShowsConnectionRows() const override { return false; }
};

// One message as the recording channel saw it.
struct QXFrameRecord {
    unsigned msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    bool posted = false;                       // false: sent
    std::shared_ptr<QXFramePayload> payload;   // posts: the posted copy itself

    template <class T> const T* PayloadAs() const {
        return payload ? payload->As<T>() : nullptr;
    }
};

// Records every message in arrival order (thread-safe). Sends answer what
// the reply function returns (1 without one); the reply function may throw
// to simulate a failing handler.
class QXRecordingFrameChannel final : public QXFrameChannel {
public:
    using Reply = std::function<std::intptr_t(const QXFrameRecord&)>;
    using QXFrameChannel::Post;
    using QXFrameChannel::Send;

    bool Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
              std::unique_ptr<QXFramePayload> payload) override;
    std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                       const QXFramePayload* payload) override;

    void SetReply(Reply reply);
    bool ShowsConnectionRows() const override { return showsRows_.load(); }
    void SetShowsConnectionRows(bool shows) { showsRows_.store(shows); }
    std::vector<QXFrameRecord> Records() const;
    // Message numbers only, in order.
    std::vector<unsigned> Messages() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<QXFrameRecord> records_;
    Reply reply_;
    std::atomic<bool> showsRows_{true};
};
