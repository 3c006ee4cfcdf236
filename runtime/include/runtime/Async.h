// Asynchronous actions and operations that their maker completes once, from any thread.
#pragma once

#include <runtime/Object.h>
#include <runtime/Values.h>

#include <mutex>
#include <optional>

namespace rt {

template <class Self, class IOp, class Handler>
class AsyncBase : public Object<Self, IOp, plat::IAsyncInfo> {
public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.IAsyncOperation";

    HRESULT put_Completed(Handler* handler) override {
        return this->Call([&] {
            if (!handler) plat::Throw(E_INVALIDARG);
            std::unique_lock lock(mutex_);
            if (handler_ || handlerSet_) plat::Throw(E_ILLEGAL_DELEGATE_ASSIGNMENT);
            handlerSet_ = true;
            if (status_ == plat::AsyncStatus::Started) {
                handler_ = handler;
                return;
            }
            plat::AsyncStatus status = status_;
            lock.unlock();
            handler->Invoke(static_cast<IOp*>(static_cast<Self*>(this)), status);  // already complete: at once
        });
    }
    HRESULT get_Completed(Handler** out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return handler_;
        });
    }

    HRESULT get_Id(uint32_t* out) override {
        return this->Call(out, [&] { return uint32_t(reinterpret_cast<uintptr_t>(this) >> 4); });
    }
    HRESULT get_Status(plat::AsyncStatus* out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return status_;
        });
    }
    HRESULT get_ErrorCode(HRESULT* out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return error_;
        });
    }
    HRESULT Cancel() override { return S_OK; }

    // Completes with a failure code, or with success when the code is not a failure.
    void Finish(HRESULT code) {
        Finish(code, [] {});
    }

protected:
    // Only the first completion counts: the check, store(), the status and taking the
    // handler are one critical section, so the result kept is the completing call's;
    // the handler runs outside it.
    template <class Store>
    void Finish(HRESULT code, Store&& store) {
        ComPtr<Handler> handler;
        plat::AsyncStatus status;
        {
            std::lock_guard lock(mutex_);
            if (status_ != plat::AsyncStatus::Started) return;
            store();
            error_ = FAILED(code) ? code : S_OK;
            status_ = FAILED(code) ? plat::AsyncStatus::Error : plat::AsyncStatus::Completed;
            status = status_;
            handler = std::move(handler_);
        }
        if (handler) handler->Invoke(static_cast<IOp*>(static_cast<Self*>(this)), status);
    }

    HRESULT ResultCode() {
        std::lock_guard lock(mutex_);
        if (status_ == plat::AsyncStatus::Started) return E_ILLEGAL_METHOD_CALL;
        return error_;
    }
    std::mutex mutex_;

private:
    plat::AsyncStatus status_ = plat::AsyncStatus::Started;
    HRESULT error_ = S_OK;
    ComPtr<Handler> handler_;
    bool handlerSet_ = false;
};

class AsyncAction final : public AsyncBase<AsyncAction, plat::IAsyncAction, plat::AsyncActionCompletedHandler> {
public:
    HRESULT GetResults() override {
        return Call([&] { plat::ThrowIfFailed(ResultCode()); });
    }
};

template <class T>
class AsyncOperation final
    : public AsyncBase<AsyncOperation<T>, plat::IAsyncOperation<T>, plat::AsyncOperationCompletedHandler<T>> {
    using Base = AsyncBase<AsyncOperation<T>, plat::IAsyncOperation<T>, plat::AsyncOperationCompletedHandler<T>>;

public:
    HRESULT GetResults(T* out) override {
        return this->Call([&] {
            if (!out) plat::Throw(E_POINTER);
            plat::ThrowIfFailed(this->ResultCode());
            std::lock_guard lock(this->mutex_);
            if (!result_) plat::Throw(E_ILLEGAL_METHOD_CALL);  // finished without a result (Fail with a success code)
            ValueTraits<T>::ToAbi(*result_, out);
        });
    }

    // Only the first completion counts: a late one must not replace a result already seen.
    void Complete(T result) {
        this->Finish(S_OK, [&] { result_ = ValueTraits<T>::FromAbi(result); });
    }
    void Fail(HRESULT code) { this->Finish(code); }

private:
    std::optional<typename ValueTraits<T>::Stored> result_;
};

}  // namespace rt
