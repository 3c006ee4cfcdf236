// The host's manifest against what is built: every class name it registers either gives
// its factory or is one the README lists as not built yet, whose library answers
// CLASS_E_CLASSNOTAVAILABLE. The table holds every name of the manifest and nothing else,
// so a class added, built or dropped changes the manifest, this table and the README
// together.
#include <TestSupport.h>

#include <set>

namespace {

using namespace test;

enum class Built {
    Yes,       // the factory makes instances
    Abstract,  // the factory refuses activation with E_NOTIMPL
    No,        // listed in the README as not built yet
};

struct Case {
    const char16_t* name;
    Built built;
};

const Case kClasses[] = {
    {u"Velnar.Engine.VNInputEventArgs", Built::Yes},
    {u"Velnar.Engine.NotUsed._VNMachine", Built::Yes},
    {u"Velnar.Engine.NotUsed._VNVideoRenderer", Built::Yes},
    {u"Velnar.Engine.NotUsed._VNAudioSource", Built::Yes},
    {u"Velnar.Engine.NotUsed._VNMachineControl", Built::Yes},
    {u"Velnar.Engine.NotUsed._VNVideoSource", Built::Yes},
    {u"Velnar.Engine.VNObjectContext", Built::Yes},
    {u"Velnar.Engine.VNTimer", Built::Yes},
    {u"Velnar.Video.DeviceResources", Built::Abstract},
    {u"Velnar.Video.Internal.StaticsVideoRenderer", Built::Yes},
    {u"Velnar.Video.Internal.StaticsVideoSource", Built::Yes},
    {u"Velnar.Video.VideoRenderer", Built::Yes},
    {u"Velnar.Inputs.VNInputGamepad", Built::Yes},
    {u"Velnar.Inputs.VNInputSource", Built::Abstract},
    {u"Velnar.Inputs.VNGamepadEventArgs", Built::Yes},
    {u"Velnar.Inputs.VNInputHIDGamepad", Built::Yes},
    {u"Velnar.Inputs.VNInputHIDGamepadInfo", Built::Yes},
    {u"Velnar.Inputs.VNInputKeyboard", Built::Yes},
    {u"Velnar.Inputs.VNInputController", Built::Yes},
    {u"Velnar.Inputs.VNInputTouchpad", Built::Yes},
    {u"Velnar.Inputs.PointerInfo", Built::Yes},
    {u"Velnar.Audio.AudioRenderer", Built::Yes},
    {u"Velnar.Audio.Internal.WhiteNoiseAudioSource", Built::Yes},
};

// "Ns.Name" -> "Ns.__NameActivationFactory".
std::u16string FactoryName(std::u16string_view className) {
    const size_t dot = className.rfind(u'.');
    std::u16string name(className.substr(0, dot + 1));
    name += u"__";
    name += className.substr(dot + 1);
    name += u"ActivationFactory";
    return name;
}

TEST(Manifest, HoldsExactlyTheTablesClasses) {
    std::set<std::u16string> manifest, table;
    for (const app::Component& component : app::Components())
        for (const char16_t* name : component.classes)
            EXPECT_TRUE(manifest.insert(name).second) << Narrow(name) << " registered twice";
    for (const Case& c : kClasses) table.insert(c.name);
    for (const auto& name : manifest) EXPECT_TRUE(table.count(name)) << Narrow(name) << ": in the manifest only";
    for (const auto& name : table) EXPECT_TRUE(manifest.count(name)) << Narrow(name) << ": in the table only";
}

TEST(Manifest, EveryClassActivatesUnlessNotBuiltYet) {
    for (const Case& c : kClasses) {
        const std::string name = Narrow(c.name);
        ComPtr<plat::IActivationFactory> factory;
        const HRESULT found = GetFactory(c.name, factory);
        plat::HString id(c.name);
        ComPtr<IInspectable> object;
        const HRESULT activated = RoActivateInstance(id.Get(), object.Put());
        switch (c.built) {
            case Built::No:
                EXPECT_EQ(found, CLASS_E_CLASSNOTAVAILABLE) << name << ": the README lists it as not built";
                EXPECT_EQ(activated, CLASS_E_CLASSNOTAVAILABLE) << name;
                continue;
            case Built::Abstract: EXPECT_EQ(activated, E_NOTIMPL) << name << ": abstract"; break;
            case Built::Yes:
                EXPECT_EQ(activated, S_OK) << name;
                if (object) {
                    EXPECT_EQ(ClassName(object.Get()), c.name) << name;
                    // Closed as a host closes what it is done with.
                    if (auto closable = object.TryAs<plat::IClosable>()) {
                        EXPECT_EQ(closable->Close(), S_OK) << name;
                    }
                }
                break;
        }
        ASSERT_EQ(found, S_OK) << name << ": not listed in the README as not built, so it must activate";
        EXPECT_EQ(ClassName(factory.Get()), FactoryName(c.name)) << name << ": the factory served is its own";
    }
}

}  // namespace
