/*
 * Opens devices by id and answers for the objects opened. FromIdAsync returns an operation at once
 * and posts the work to the registry's opens worker, where End asks the SimDevice for the outcome.
 * The operation is then completed on the UI thread if the open was started there, and on the
 * worker otherwise. An open object looks up descriptions in its SimDevice and raises its handlers
 * for each report the device delivers.
 */
#include "HidDevice.h"

#include "Selector.h"

#include "core/Builtins.h"
#include "core/Faults.h"
#include "core/UiThread.h"

#include <runtime/Async.h>
#include <runtime/Collections.h>
#include <runtime/Factories.h>

namespace plat::detail::hid {

namespace {

// The descriptions of an input control of that page and usage; other report types have
// none.
template <class I, class D>
ComPtr<rt::VectorView<I*>> Matching(const std::vector<ComPtr<D>>& all, HidReportType type, uint16_t page,
                                    uint16_t usage) {
    // Made even when nothing fits, so the caller gets an empty view and not null.
    auto found = std::make_shared<rt::StoredVector<I*>>();
    if (type == HidReportType::Input)
        for (const auto& d : all)
            if (d->Page() == page && d->Usage() == usage) found->push_back(ComPtr<I>(d.Get()));
    return rt::Make<rt::VectorView<I*>>(std::move(found));
}

class HidDeviceFactory final : public rt::Object<HidDeviceFactory, IActivationFactory, IHidDeviceStatics> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kHidDeviceClass); }

    HRESULT GetDeviceSelector(uint16_t usagePage, uint16_t usageId, HSTRING* selector) override {
        return Call(selector, [&] {
            FaultPoint("HidDevice.GetDeviceSelector");
            return HString(MakeSelector(usagePage, usageId));
        });
    }

    HRESULT FromIdAsync(HSTRING deviceId, FileAccessMode mode, IAsyncOperation<IHidDevice*>** out) override {
        return Call(out, [&] {
            FaultPoint("HidDevice.FromIdAsync");
            // A bad mode fails the call itself, before an operation exists. Both accepted modes
            // then open in the same way; the mode is not passed on.
            if (mode != FileAccessMode::Read && mode != FileAccessMode::ReadWrite) Throw(E_INVALIDARG);
            auto operation = rt::Make<rt::AsyncOperation<IHidDevice*>>();
            // The id is copied because the work may run after the caller has let go of its string.
            // The thread is asked here, since on the worker the answer would be about the worker.
            TheRegistry().opens.Post(
                [operation, id = std::u16string(View(deviceId)), onUi = IsUiThread()] { End(operation, id, onUi); });
            return operation;
        });
    }

    // A device has no default object.
    HRESULT ActivateInstance(IInspectable** out) override {
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }

private:
    // On the opens worker: the outcome is settled now, and handed over on the UI thread
    // when the open was started there.
    static void End(const ComPtr<rt::AsyncOperation<IHidDevice*>>& operation, const std::u16string& id, bool onUi) {
        ComPtr<HidDevice> device;
        HRESULT code = S_OK;
        // An id that is not plugged leaves a null device and S_OK, so the operation completes with
        // null and does not fail. The outcome is fixed here; an unplug before the hand-over does
        // not turn it into null.
        if (auto sim = TheRegistry().Find(id)) code = sim->Open(device);
        // Captures by value, as it may run after End has returned. Its reference keeps the new
        // object alive until the operation has been completed.
        auto finish = [operation, device, code] {
            if (FAILED(code))
                operation->Fail(code);
            else
                operation->Complete(device.Get());
        };
        if (!onUi) return finish();
        NoteActivity();
        PostToUiThread(CoreDispatcherPriority::Normal, finish);
    }
};

}  // namespace

HRESULT HidDevice::GetBooleanControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                                 IVectorView<IHidBooleanControlDescription*>** value) {
    return Call(value, [&] {
        FaultPoint("HidDevice.GetBooleanControlDescriptions");
        return Matching<IHidBooleanControlDescription>(device_->Buttons(), type, usagePage, usageId);
    });
}

HRESULT HidDevice::GetNumericControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                                 IVectorView<IHidNumericControlDescription*>** value) {
    return Call(value, [&] {
        FaultPoint("HidDevice.GetNumericControlDescriptions");
        return Matching<IHidNumericControlDescription>(device_->Numerics(), type, usagePage, usageId);
    });
}

void HidDevice::Deliver(IHidInputReportReceivedEventArgs* args) {
    // SimDevice::Deliver works through a list taken earlier, so a handler of one object may have
    // closed this one in the meantime.
    if (IsClosed()) return;
    rt::Guard([&] { reports_.Raise(static_cast<IHidDevice*>(this), args); });
}

}  // namespace plat::detail::hid

namespace plat::detail {

HRESULT MakeHidDeviceFactory(IActivationFactory** factory) { return rt::MakeFactory<hid::HidDeviceFactory>(factory); }

}  // namespace plat::detail
