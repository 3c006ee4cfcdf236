/*
 * Supplies the shared main of the test binaries: it hands gtest a global environment whose SetUp
 * registers the application's components and the test component's classes, making them activatable
 * by name before the first test.
 */
#include "TestSupport.h"

#include <TestComponent.h>

namespace test {

void ManifestEnvironment::SetUp() {
    ASSERT_EQ(app::RegisterComponents(), S_OK);
    for (const char16_t* name :
         {u"Velnar.Testing.Widget", u"Velnar.Testing.Abstract", u"Velnar.Testing.Composed", u"Velnar.Testing.Derived",
          u"Velnar.Testing.ClosableDerived", u"Velnar.Testing.FailingWatcher"})
        ASSERT_EQ(RoRegisterActivatableClass(name, "libVelnar.Testing.Component.so"), S_OK);
}

}  // namespace test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new test::ManifestEnvironment);
    return RUN_ALL_TESTS();
}
