// The platform's HID devices and device watchers as a component sees them: selectors,
// watcher events and when they stop, opening by id and where its completion runs,
// control descriptions, and reports of two devices on threads of their own.
#include "HidTestSupport.h"

#include <platform/sim/Sim.h>

#include <future>
#include <set>

namespace {

using namespace test;
using plat::sim::HidOpen;

ComPtr<plat::IHidDeviceStatics> Hid() { return PlatformStatics<plat::IHidDeviceStatics>(plat::kHidDeviceClass); }

// Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void.
std::u16string Selector(uint16_t page, uint16_t usage) {
    plat::HString s;
    EXPECT_EQ(Hid()->GetDeviceSelector(page, usage, s.Put()), S_OK);
    return Text(s.Get());
}

// A started watcher that records "+id" / "-id" with the thread each arrived on.
class WatcherLog {
public:
    // Creates the watcher and registers both handlers, but leaves Start to the test, so that the
    // silence before it can be checked. EXPECT is used since ASSERT cannot return from a
    // constructor.
    explicit WatcherLog(std::u16string_view selector) {
        auto statics = PlatformStatics<plat::IDeviceInformationStatics>(plat::kDeviceInformationClass);
        EXPECT_EQ(statics->CreateWatcher(plat::HString(selector).Get(), watcher.Put()), S_OK);
        EventRegistrationToken token{};
        // Both handlers capture this, so the log has to outlive the time in which its watcher can
        // raise events.
        EXPECT_EQ(watcher->add_Added(rt::MakeDelegate<plat::DeviceAddedHandler>([this](plat::IDeviceWatcher*,
                                                                                       plat::IDeviceInformation* info) {
                                         plat::HString id;
                                         bool enabled = false;
                                         plat::ThrowIfFailed(info->get_Id(id.Put()));
                                         plat::ThrowIfFailed(info->get_IsEnabled(&enabled));
                                         // A disabled device is announced too and gets a mark of
                                         // its own, so filtering on the enabled flag is the
                                         // receiver's job and not the watcher's.
                                         Record((enabled ? u"+" : u"+disabled ") + Text(id.Get()));
                                     }).Get(),
                                     &token),
                  S_OK);
        // The second registration overwrites the first token. That is fine here because neither
        // handler is unregistered.
        EXPECT_EQ(watcher->add_Removed(
                      rt::MakeDelegate<plat::DeviceRemovedHandler>([this](plat::IDeviceWatcher*,
                                                                          plat::IDeviceInformationUpdate* update) {
                          plat::HString id;
                          plat::ThrowIfFailed(update->get_Id(id.Put()));
                          Record(u"-" + Text(id.Get()));
                      }).Get(),
                      &token),
                  S_OK);
    }
    // Returns what arrived since the last call and empties the log, so each expectation covers one
    // stage. Settling comes before the lock: Record needs the same mutex on the watcher's thread,
    // and waiting with it held could hang.
    std::vector<std::u16string> Take() {
        plat::sim::SettleHid();
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }
    // Also true when nothing has been recorded, so it says something only after Take has returned
    // events.
    bool OnlyWorkerThreads() {
        std::lock_guard lock(mutex_);
        return !onTestThread_;
    }

    ComPtr<plat::IDeviceWatcher> watcher;

private:
    void Record(std::u16string e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        // Once set, the flag stays set, and Take does not reset it. A single event on the test's
        // thread is enough to fail the check.
        onTestThread_ |= std::this_thread::get_id() == testThread_;
    }
    std::mutex mutex_;
    std::vector<std::u16string> events_;
    // Taken when the log is constructed, so the log must be created on the thread that runs the
    // test.
    std::thread::id testThread_ = std::this_thread::get_id();
    bool onTestThread_ = false;
};

class HidPlatformTest : public ::testing::Test {
protected:
    // The simulated devices live outside the fixture and would leak into the next test. Held opens
    // are let go first so that they can finish, then the devices go, and settling waits for what
    // both steps set off.
    void TearDown() override {
        plat::sim::HoldHidOpens(false);
        plat::sim::UnplugAllHidDevices();
        plat::sim::SettleHid();
        plat::sim::ClearFaults();
    }
};

TEST_F(HidPlatformTest, SelectorsNameTheirCollectionAndWatchersReadOnlyThose) {
    EXPECT_NE(Selector(1, 5), Selector(1, 4));
    auto statics = PlatformStatics<plat::IDeviceInformationStatics>(plat::kDeviceInformationClass);
    // A selector must name both page and usage and match to its end: a valid one followed by an x
    // is refused. Page 70000 does not fit into 16 bits, whose largest value is 65535.
    for (std::u16string bad : {std::u16string(), std::u16string(u"hid:usagePage=1"), Selector(1, 5) + u"x",
                               std::u16string(u"hid:usagePage=70000;usageId=5")}) {
        ComPtr<plat::IDeviceWatcher> watcher;
        EXPECT_EQ(statics->CreateWatcher(plat::HString(bad).Get(), watcher.Put()), E_INVALIDARG) << Narrow(bad);
    }
}

TEST_F(HidPlatformTest, WatcherAnnouncesMatchingDevicesBetweenStartAndStop) {
    auto pad = [](std::u16string id, bool enabled = true) {
        HidDeviceSetup setup = plat::sim::HidGamepad(id, u"Pad " + id, 4);
        setup.enabled = enabled;
        return setup;
    };
    // The stick lists only collection 1/4, so a watcher for 1/5 must stay silent both when it is
    // plugged and when it goes.
    HidDeviceSetup stick = pad(u"stick");
    stick.collections = {{1, 4}};
    ASSERT_EQ(plat::sim::PlugHidDevice(pad(u"a")), S_OK);
    ASSERT_EQ(plat::sim::PlugHidDevice(pad(u"off", false)), S_OK);
    ASSERT_EQ(plat::sim::PlugHidDevice(stick), S_OK);

    WatcherLog log(Selector(1, 5));
    EXPECT_TRUE(log.Take().empty()) << "nothing before Start";
    ASSERT_EQ(log.watcher->Start(), S_OK);
    // A second Start fails and must not announce the devices again, as the exact list on the next
    // line shows.
    EXPECT_EQ(log.watcher->Start(), E_ILLEGAL_METHOD_CALL);
    // Devices plugged before Start are announced as additions, in the order they were plugged.
    EXPECT_EQ(log.Take(), (std::vector<std::u16string>{u"+a", u"+disabled off"}));
    ASSERT_EQ(plat::sim::PlugHidDevice(pad(u"b")), S_OK);
    ASSERT_EQ(plat::sim::UnplugHidDevice(u"a"), S_OK);
    // No "-stick" may follow, since the watcher did not announce it in the first place.
    ASSERT_EQ(plat::sim::UnplugHidDevice(u"stick"), S_OK);
    EXPECT_EQ(log.Take(), (std::vector<std::u16string>{u"+b", u"-a"}));
    EXPECT_TRUE(log.OnlyWorkerThreads());

    ASSERT_EQ(log.watcher->Stop(), S_OK);
    plat::DeviceWatcherStatus status{};
    ASSERT_EQ(log.watcher->get_Status(&status), S_OK);
    EXPECT_EQ(status, plat::DeviceWatcherStatus::Stopped);
    // One arrival and one departure, so both handlers are shown to be quiet after Stop.
    ASSERT_EQ(plat::sim::PlugHidDevice(pad(u"c")), S_OK);
    ASSERT_EQ(plat::sim::UnplugHidDevice(u"b"), S_OK);
    EXPECT_TRUE(log.Take().empty()) << "nothing after Stop";
    EXPECT_TRUE(plat::sim::StartedHidWatchers().empty());
}

// Opens a device; answers the outcome and whether the completion ran on the UI thread.
struct Opened {
    HRESULT code = E_UNEXPECTED;
    ComPtr<plat::IHidDevice> device;
    bool onUiThread = false;
};

// The promise carries the result from the thread of the completion to the caller. It lives on this
// stack and the handler holds it by reference, so the function must wait for the result before it
// returns.
Opened Open(std::u16string_view id, bool startOnUi) {
    std::promise<Opened> done;
    // A lambda returning void, which is what the ASSERT macros inside it need.
    auto start = [&] {
        ComPtr<plat::IAsyncOperation<plat::IHidDevice*>> op;
        ASSERT_EQ(Hid()->FromIdAsync(plat::HString(id).Get(), plat::FileAccessMode::Read, op.Put()), S_OK);
        ASSERT_EQ(op->put_Completed(rt::MakeDelegate<plat::AsyncOperationCompletedHandler<plat::IHidDevice*>>(
                                        [&](plat::IAsyncOperation<plat::IHidDevice*>* o, plat::AsyncStatus) {
                                            Opened r;
                                            // The HRESULT of GetResults is the outcome of the
                                            // open. The status argument is not looked at.
                                            r.code = o->GetResults(r.device.Put());
                                            ComPtr<plat::ICoreWindow> window;  // the UI thread's only
                                            plat::CoreWindow::GetForCurrentThread(window.Put());
                                            r.onUiThread = window != nullptr;
                                            done.set_value(std::move(r));
                                        })
                                        .Get()),
                  S_OK);
    };
    // The thread that calls FromIdAsync decides where the completion runs, so the same steps are
    // started from either one.
    if (startOnUi)
        plat::sim::RunOnUiThread(start);
    else
        start();
    plat::sim::SettleHid();
    return done.get_future().get();
}

TEST_F(HidPlatformTest, OpeningEndsWithADeviceNullOrAFailureWhereItWasStarted) {
    struct Case {
        const char* name;
        HidOpen open;
        HRESULT failure;
        bool plugged;
        bool startOnUi;
        HRESULT code;
        bool device;
    };
    // S_OK does not promise a device: a refused open and an unknown id both succeed with null, so
    // callers must test the pointer as well as the code. Only the failing case passes its own
    // error, E_ACCESSDENIED, on through GetResults.
    const Case cases[] = {
        {"device, from the UI thread", HidOpen::Device, S_OK, true, true, S_OK, true},
        {"device, from a worker", HidOpen::Device, S_OK, true, false, S_OK, true},
        {"refused", HidOpen::Null, S_OK, true, true, S_OK, false},
        {"failing", HidOpen::Fail, E_ACCESSDENIED, true, true, E_ACCESSDENIED, false},
        {"unknown id", HidOpen::Device, S_OK, false, false, S_OK, false},
    };
    for (const Case& c : cases) {
        // The unknown id needs no other setup than this: the previous round unplugged everything,
        // so "dev" does not exist.
        if (c.plugged) {
            HidDeviceSetup setup = plat::sim::HidGamepad(u"dev", u"Dev", 2);
            setup.open = c.open;
            setup.openFailure = c.failure;
            ASSERT_EQ(plat::sim::PlugHidDevice(setup), S_OK);
        }
        Opened r = Open(u"dev", c.startOnUi);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.device != nullptr, c.device) << c.name;
        EXPECT_EQ(r.onUiThread, c.startOnUi) << c.name;
        // Lets go of the device before it is unplugged, so no round carries a reference into the
        // next.
        r.device = nullptr;
        plat::sim::UnplugAllHidDevices();
    }
}

TEST_F(HidPlatformTest, ADeviceUnpluggedDuringItsOpenOpensAsNull) {
    ASSERT_EQ(plat::sim::PlugHidDevice(plat::sim::HidGamepad(u"dev", u"Dev", 2)), S_OK);
    // Holding the opens keeps the operation pending, so the unplug below is sure to fall between
    // its start and its end.
    plat::sim::HoldHidOpens(true);
    std::promise<HRESULT> done;
    ComPtr<plat::IHidDevice> device;
    ComPtr<plat::IAsyncOperation<plat::IHidDevice*>> op;
    ASSERT_EQ(Hid()->FromIdAsync(plat::HString(u"dev").Get(), plat::FileAccessMode::Read, op.Put()), S_OK);
    ASSERT_EQ(op->put_Completed(rt::MakeDelegate<plat::AsyncOperationCompletedHandler<plat::IHidDevice*>>(
                                    [&](plat::IAsyncOperation<plat::IHidDevice*>* o, plat::AsyncStatus) {
                                        done.set_value(o->GetResults(device.Put()));
                                    })
                                    .Get()),
              S_OK);
    ASSERT_EQ(plat::sim::UnplugHidDevice(u"dev"), S_OK);
    // The open goes on only now, when its device is already gone. It must still complete, with
    // S_OK and no device.
    plat::sim::HoldHidOpens(false);
    plat::sim::SettleHid();
    EXPECT_EQ(done.get_future().get(), S_OK);
    EXPECT_FALSE(device);
}

TEST_F(HidPlatformTest, DescriptionsByPageAndUsageWithSignedAndUnsignedRanges) {
    // A maximum of 65535 does not fit a signed 16-bit value and would come back as -1 if narrowed
    // to one. The other axis shows that a negative minimum keeps its sign.
    HidDeviceSetup setup = plat::sim::HidGamepad(
        u"dev", u"Dev", 3, {plat::sim::HidAxis(0x30, -127, 127), plat::sim::HidAxis(0x31, 0, 65535)});
    setup.buttons.push_back({kConsumerPage, 0x224});
    ASSERT_EQ(plat::sim::PlugHidDevice(setup), S_OK);
    Opened r = Open(u"dev", false);
    ASSERT_TRUE(r.device);

    struct Case {
        plat::HidReportType type;
        uint16_t page, usage;
        uint32_t count;
    };
    // Three buttons have usages 1 to 3 on page 9, so 9/2 is found and 9/4 is not. 1/2 shows that
    // the page counts too, and the Output case that the report type does.
    for (const Case& c : {Case{plat::HidReportType::Input, 9, 2, 1}, Case{plat::HidReportType::Input, 9, 4, 0},
                          Case{plat::HidReportType::Input, kConsumerPage, 0x224, 1},
                          Case{plat::HidReportType::Input, 1, 2, 0}, Case{plat::HidReportType::Output, 9, 2, 0}}) {
        ComPtr<plat::IVectorView<plat::IHidBooleanControlDescription*>> found;
        ASSERT_EQ(r.device->GetBooleanControlDescriptions(c.type, c.page, c.usage, found.Put()), S_OK);
        // Starts at a count no case expects, so an unwritten size is noticed.
        uint32_t size = 9;
        ASSERT_EQ(found->get_Size(&size), S_OK);
        EXPECT_EQ(size, c.count) << c.page << "/" << c.usage;
    }
    struct Range {
        uint16_t usage;
        int32_t minimum, maximum;
    };
    for (const Range& range : {Range{0x30, -127, 127}, Range{0x31, 0, 65535}}) {
        ComPtr<plat::IVectorView<plat::IHidNumericControlDescription*>> found;
        ASSERT_EQ(r.device->GetNumericControlDescriptions(plat::HidReportType::Input, 1, range.usage, found.Put()),
                  S_OK);
        ComPtr<plat::IHidNumericControlDescription> axis;
        ASSERT_EQ(found->GetAt(0, axis.Put()), S_OK);
        int32_t minimum = 0, maximum = 0;
        ASSERT_EQ(axis->get_LogicalMinimum(&minimum), S_OK);
        ASSERT_EQ(axis->get_LogicalMaximum(&maximum), S_OK);
        EXPECT_EQ(minimum, range.minimum);
        EXPECT_EQ(maximum, range.maximum);
    }
}

// Two devices report at once, each on a thread of its own; closing one stops its reports.
TEST_F(HidPlatformTest, ReportsArriveOnEachDevicesThreadUntilClosed) {
    struct Log {
        std::mutex mutex;
        std::vector<std::vector<uint16_t>> reports;
        std::vector<int64_t> xs;
        std::set<std::thread::id> threads;
    };
    // Handlers keep a reference to their log while the second one is inserted, which std::map
    // allows because its elements do not move. Declared before devices, the logs are also
    // destroyed after them.
    std::map<std::u16string, Log> logs;
    std::map<std::u16string, ComPtr<plat::IHidDevice>> devices;
    for (std::u16string id : {u"left", u"right"}) {
        ASSERT_EQ(plat::sim::PlugHidDevice(plat::sim::HidGamepad(id, id, 4, {plat::sim::HidAxis(0x30, 0, 255)})), S_OK);
        devices[id] = Open(id, false).device;
        ASSERT_TRUE(devices[id]);
        ComPtr<plat::IVectorView<plat::IHidNumericControlDescription*>> found;
        ASSERT_EQ(devices[id]->GetNumericControlDescriptions(plat::HidReportType::Input, 1, 0x30, found.Put()), S_OK);
        ComPtr<plat::IHidNumericControlDescription> x;
        ASSERT_EQ(found->GetAt(0, x.Put()), S_OK);
        Log& log = logs[id];
        EventRegistrationToken token{};
        ASSERT_EQ(devices[id]->add_InputReportReceived(
                      rt::MakeDelegate<plat::HidInputReportReceivedHandler>(
                          [&log, x](plat::IHidDevice*, plat::IHidInputReportReceivedEventArgs* args) {
                              ComPtr<plat::IHidInputReport> report;
                              plat::ThrowIfFailed(args->get_Report(report.Put()));
                              ComPtr<plat::IVectorView<plat::IHidBooleanControl*>> active;
                              plat::ThrowIfFailed(report->get_ActivatedBooleanControls(active.Put()));
                              uint32_t n = 0;
                              plat::ThrowIfFailed(active->get_Size(&n));
                              std::vector<uint16_t> usages;
                              // Keeps the order in which the report lists its active controls,
                              // which is checked below.
                              for (uint32_t i = 0; i < n; ++i) {
                                  ComPtr<plat::IHidBooleanControl> c;
                                  uint16_t usage = 0;
                                  plat::ThrowIfFailed(active->GetAt(i, c.Put()));
                                  plat::ThrowIfFailed(c->get_UsageId(&usage));
                                  usages.push_back(usage);
                              }
                              ComPtr<plat::IHidNumericControl> value;
                              plat::ThrowIfFailed(report->GetNumericControlByDescription(x.Get(), value.Put()));
                              int64_t v = 0;
                              plat::ThrowIfFailed(value->get_Value(&v));
                              // Locked only once the report is fully read, so the three fields
                              // always gain one report together.
                              std::lock_guard lock(log.mutex);
                              log.reports.push_back(usages);
                              log.xs.push_back(v);
                              log.threads.insert(std::this_thread::get_id());
                          })
                          .Get(),
                      &token),
                  S_OK);
        EXPECT_EQ(plat::sim::HidReportHandlerCount(id), 1);
    }
    // Real threads, so the two devices report at the same time. Each sends 50 + 1 + 1 = 52
    // reports, the count expected below.
    std::thread senders[2];
    int side = 0;
    for (std::u16string id : {u"left", u"right"})
        senders[side++] = std::thread([id] {
            for (int i = 0; i < 50; ++i) plat::sim::SendHidReport(id, {{Button(3), Button(1)}, {}});
            plat::sim::SendHidReport(id, {{}, {X(300)}});  // outside the range, as a device may send
            plat::sim::SendHidReport(id, {{}, {}});        // the value stays
        });
    for (auto& t : senders) t.join();
    plat::sim::SettleHid();
    for (auto& [id, log] : logs) {
        ASSERT_EQ(log.reports.size(), 52u) << Narrow(id);
        // The report listed button 3 before button 1, and the handler must see them that way and
        // not sorted.
        EXPECT_EQ(log.reports.front(), (std::vector<uint16_t>{3, 1})) << "in report order";
        // The first reports give no axis value, so the axis reads its resting value: (0 + 255) / 2
        // = 127 in whole numbers.
        EXPECT_EQ(log.xs.front(), 127) << "resting at the midpoint";
        // The last report sent no value either, yet reads 300: the axis keeps its latest value,
        // and the platform does not clamp it to 0..255. A decoder has to cope with values outside
        // the range.
        EXPECT_EQ(log.xs.back(), 300);
        EXPECT_EQ(log.threads.size(), 1u);
        EXPECT_FALSE(log.threads.contains(std::this_thread::get_id()));
    }
    // Events of one device come on one thread, but two devices have different threads, so a
    // handler shared between them needs its own locking.
    EXPECT_NE(*logs[u"left"].threads.begin(), *logs[u"right"].threads.begin());

    ASSERT_EQ(devices[u"left"].As<plat::IClosable>()->Close(), S_OK);
    EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"left"), 0);
    EXPECT_EQ(plat::sim::HidReportHandlerCount(u"left"), 0);
    // The device is closed but still plugged, so sending succeeds and merely reaches no handler.
    // An id that is not plugged, as in the last line, is an error.
    ASSERT_EQ(plat::sim::SendHidReport(u"left", {{Button(2)}, {}}), S_OK);
    plat::sim::SettleHid();
    EXPECT_EQ(logs[u"left"].reports.size(), 52u) << "a closed device reports nothing";
    EXPECT_EQ(plat::sim::SendHidReport(u"gone", {}), E_INVALIDARG);
}

}  // namespace
