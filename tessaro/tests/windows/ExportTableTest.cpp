// The library's exported interface: every function with its exact type, and every name
// reachable through the built library as a host binds it.
#include <QString>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "tessaro/Tessaro.h"

namespace {

using tessaro::LibraryBuffer;
using u8 = std::uint8_t;

// decltype does not evaluate &name, so these checks run while compiling and need no link against
// the functions. The whole pointer type is compared: return type, parameter count, constness
// behind pointers, and noexcept. A mismatch stops the build with the function's name as the
// message. An overloaded name would fail as well, because &name would be ambiguous.
#define EXPORT_HAS_TYPE(name, type) static_assert(std::is_same_v<decltype(&name), type>, #name)

// The exports are looked up by plain names that carry no parameter types, so the lookup in the
// test below still succeeds after a signature has changed; these asserts are what catches that. A
// new export needs a line here, its name in kExportNames and a higher count in the test.
EXPORT_HAS_TYPE(MyGetLibraryVersion, int (*)());
EXPORT_HAS_TYPE(MySetLibraryBuffer, void (*)(LibraryBuffer*));
// QString goes by value. A change to const QString& would leave most calls compiling in source but
// alter what a bound host has to pass, so it counts as another type here.
EXPORT_HAS_TYPE(MyInitialTessaro, int (*)(QString, int));
EXPORT_HAS_TYPE(MyFreeTessaro, void (*)());
EXPORT_HAS_TYPE(MySetParentWnd, void (*)(QWidget*));
EXPORT_HAS_TYPE(MyFreeParentWnd, void (*)());
EXPORT_HAS_TYPE(MyLoadResourceString, int (*)(QString, int));
EXPORT_HAS_TYPE(MyGetResourceString, int (*)(QString*, int, int, int, QString));
EXPORT_HAS_TYPE(MyImagePath, int (*)(QString*, int, int));
EXPORT_HAS_TYPE(MyFileExperiment, int (*)(int, QString, int, int));
// Twelve parameters, most of them int. The assert sees types only: swapping two neighbouring ints
// leaves the type as it is, so their order has to be compared with the callers by hand.
EXPORT_HAS_TYPE(MyOpenDevice, int (*)(int, int, int, int, QString, int, QString, QString, int, int, int, float));
EXPORT_HAS_TYPE(MyCloseDevice, void (*)(int, int));
EXPORT_HAS_TYPE(MyCloseAllDevice, int (*)());
EXPORT_HAS_TYPE(MyZeroSettingMode, void (*)(int, int, int));
EXPORT_HAS_TYPE(MySetZeroValue, void (*)(int, int, int, int, float));
EXPORT_HAS_TYPE(MySetZeroS, void (*)(int, int, float));
EXPORT_HAS_TYPE(MySetRangeSetting, void (*)(int, int, int, int*));
EXPORT_HAS_TYPE(MySetDigitalControl, void (*)(int, int, int));
EXPORT_HAS_TYPE(MySetDigitalMode, void (*)(int, int, int, int));
EXPORT_HAS_TYPE(MySettingDigital, void (*)(int, int, int, int));
EXPORT_HAS_TYPE(MySetScopeMode, void (*)(int, int, int));
// const int* and int* are different types in this comparison, so dropping the const stops the
// build.
EXPORT_HAS_TYPE(MySetCurrentExperiment, int (*)(const int*, int, int));
EXPORT_HAS_TYPE(MyModifyCurrentExperiment, int (*)(int, int, int));
EXPORT_HAS_TYPE(MyClearCurrentBuffer, void (*)());
EXPORT_HAS_TYPE(MyAddExperiment, int (*)(int, QString));
EXPORT_HAS_TYPE(MyAddExperimentInfo, void (*)(int));
EXPORT_HAS_TYPE(MyAddSensor, void (*)(int, int));
// The commas stand inside the parentheses of the parameter list, so the preprocessor still counts
// two macro arguments. The texts are const char16_t* here, not QString as in MyAddExperiment.
EXPORT_HAS_TYPE(MyAddAnalysisData,
                void (*)(int, int, int, int, int, float, float, float, const char16_t*, const char16_t*));
EXPORT_HAS_TYPE(MyAddAnalysis, void (*)(int, int, int, int, int, const char16_t*, const char16_t*, int, const float*,
                                        float, float, int));
EXPORT_HAS_TYPE(MyModifyExperiment, void (*)(int, int, int, int, int, QString, QString, QString, QString, int));
EXPORT_HAS_TYPE(MyModifyExperimentInfo, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyModifySensor, void (*)(int, int, int));
// One int more than MyAddAnalysisData: six instead of five stand before the three floats.
EXPORT_HAS_TYPE(MyModifyAnalysisData,
                void (*)(int, int, int, int, int, int, float, float, float, const char16_t*, const char16_t*));
// More than MyAddAnalysis with an extra leading int: after the two texts come two ints and four
// floats, where the other takes an int, a const float*, two floats and an int.
EXPORT_HAS_TYPE(MyModifyAnalysis, void (*)(int, int, int, int, int, int, const char16_t*, const char16_t*, int, int,
                                           float, float, float, float));
EXPORT_HAS_TYPE(MyRemoveExperiment, int (*)(int));
EXPORT_HAS_TYPE(MyRemoveExperimentInfo, void (*)(int, int));
EXPORT_HAS_TYPE(MyRemoveSensor, void (*)(int, int));
EXPORT_HAS_TYPE(MyRemoveAnalysisData, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyRemoveAnalysis, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyClearExperiment, void (*)());
EXPORT_HAS_TYPE(MyClearExperimentInfo, void (*)(int));
EXPORT_HAS_TYPE(MyClearSensor, void (*)(int));
EXPORT_HAS_TYPE(MyClearAnalysisData, void (*)(int, int));
EXPORT_HAS_TYPE(MyClearAnalysis, void (*)(int, int));
// The one export in these asserts that returns float. A host that bound it as returning int would,
// on common calling conventions, read the result from the wrong register.
EXPORT_HAS_TYPE(MyEvaldataValue, float (*)(int, int, int, float, int, const float*, float));
EXPORT_HAS_TYPE(MyClearExperimentBuffer, void (*)(int, int));
EXPORT_HAS_TYPE(MyStartDevice, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyPauseDevice, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyStopDevice, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyEventCheck, void (*)(int, int));
EXPORT_HAS_TYPE(MyStartScope, void (*)(int, int));
EXPORT_HAS_TYPE(MyStopScope, void (*)(int, int));
EXPORT_HAS_TYPE(MyStartAllDevice, void (*)(int));
EXPORT_HAS_TYPE(MyPauseAllDevice, void (*)());
EXPORT_HAS_TYPE(MyStopAllDevice, void (*)(int));
EXPORT_HAS_TYPE(MyAllEventCheck, void (*)());
// The writable float* stands before the read-only const float*, so swapping the two is caught,
// unlike swapping the ints.
EXPORT_HAS_TYPE(MyLinearSquaresFit, int (*)(int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyPolynomialFit, int (*)(int, int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyDerivativeFit, int (*)(int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyExponentialFit, int (*)(int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyQuadraticFit, int (*)(int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyStatisticsData, int (*)(float, int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MyAddMyPage, int (*)(const char16_t*, int, int));
EXPORT_HAS_TYPE(MyRemoveMyPage, int (*)(int));
EXPORT_HAS_TYPE(MyClearMyPage, void (*)());
EXPORT_HAS_TYPE(MyAddViewObject, int (*)(int, int, int, const u8*));
EXPORT_HAS_TYPE(MyModifyViewObject, void (*)(int, int, int, int, const u8*, int, int));
EXPORT_HAS_TYPE(MyRemoveViewObject, void (*)(int, int));
EXPORT_HAS_TYPE(MyClearViewObject, void (*)(int));
EXPORT_HAS_TYPE(MyChangeLanguage, int (*)(QWidget*));
EXPORT_HAS_TYPE(MyProjectManager, int (*)(QWidget*));
EXPORT_HAS_TYPE(MyAddData, int (*)(QWidget*));
EXPORT_HAS_TYPE(MyInterfaceUpgrade, int (*)(QWidget*, int, int, QString, QString, int));
EXPORT_HAS_TYPE(MyOpenDeviceManager, int (*)(QWidget*, int));
EXPORT_HAS_TYPE(MyConnectDevice, int (*)(int));
EXPORT_HAS_TYPE(MyDataManager, int (*)());
EXPORT_HAS_TYPE(MySetObjectProperty, int (*)(int, int, int));
EXPORT_HAS_TYPE(MySettingRange, int (*)(QWidget*, int, float*, float*, QString, QString));
EXPORT_HAS_TYPE(MySetRecordDisplay, int (*)(QWidget*, int, int, int*));
EXPORT_HAS_TYPE(MySetSaveFlag, int (*)(QWidget*));
EXPORT_HAS_TYPE(MySetGraphProperty, int (*)(QWidget*, int*, int));
EXPORT_HAS_TYPE(MySetDragFormula, int (*)(QWidget*, int*, int));
EXPORT_HAS_TYPE(MyPrintMyPreview, int (*)(QWidget*, QString, QString*));
EXPORT_HAS_TYPE(MySetFormulaSel, int (*)(QWidget*, int*, int*, QString*, QString*));
EXPORT_HAS_TYPE(MyCameraManager, void (*)(QWidget*));
EXPORT_HAS_TYPE(MyReplayControl, void (*)(QWidget*));
EXPORT_HAS_TYPE(MyMessageDialog, void (*)(QWidget*, int, int, QString, QString, QString));
EXPORT_HAS_TYPE(MySetTitleDialog, int (*)(QWidget*, QString*, QString));
EXPORT_HAS_TYPE(MyConnectGPS, int (*)());
EXPORT_HAS_TYPE(MyVelocityData, int (*)(int, int, int, float*, const float*));
// The same type as MyStatisticsData, with the float in front.
EXPORT_HAS_TYPE(MyBloodPressureData, int (*)(float, int, int, int, float*, const float*));
EXPORT_HAS_TYPE(MySetScopeInterval, void (*)(int, int, int));
// These two stand last here but follow MyStopScope in kExportNames, so compare the two lists by
// name and not by position.
EXPORT_HAS_TYPE(MyShowMemoryInfo, void (*)(int, int, int));
EXPORT_HAS_TYPE(MyStopMemoryData, void (*)(int, int, int));

// In the order of the exported-interface table.
const char* const kExportNames[] = {
    "MyGetLibraryVersion", "MySetLibraryBuffer", "MyInitialTessaro", "MyFreeTessaro", "MySetParentWnd",
    "MyFreeParentWnd", "MyLoadResourceString", "MyGetResourceString", "MyImagePath", "MyFileExperiment",
    "MyOpenDevice", "MyCloseDevice", "MyCloseAllDevice", "MyZeroSettingMode", "MySetZeroValue", "MySetZeroS",
    "MySetRangeSetting", "MySetDigitalControl", "MySetDigitalMode", "MySettingDigital", "MySetScopeMode",
    "MySetCurrentExperiment", "MyModifyCurrentExperiment", "MyClearCurrentBuffer", "MyAddExperiment",
    "MyAddExperimentInfo", "MyAddSensor", "MyAddAnalysisData", "MyAddAnalysis", "MyModifyExperiment",
    "MyModifyExperimentInfo", "MyModifySensor", "MyModifyAnalysisData", "MyModifyAnalysis", "MyRemoveExperiment",
    "MyRemoveExperimentInfo", "MyRemoveSensor", "MyRemoveAnalysisData", "MyRemoveAnalysis", "MyClearExperiment",
    "MyClearExperimentInfo", "MyClearSensor", "MyClearAnalysisData", "MyClearAnalysis", "MyEvaldataValue",
    "MyClearExperimentBuffer", "MyStartDevice", "MyPauseDevice", "MyStopDevice", "MyEventCheck", "MyStartScope",
    "MyStopScope", "MyShowMemoryInfo", "MyStopMemoryData", "MyStartAllDevice", "MyPauseAllDevice", "MyStopAllDevice", "MyAllEventCheck",
    "MyLinearSquaresFit", "MyPolynomialFit", "MyDerivativeFit", "MyExponentialFit", "MyQuadraticFit",
    "MyStatisticsData", "MyAddMyPage", "MyRemoveMyPage", "MyClearMyPage", "MyAddViewObject", "MyModifyViewObject",
    "MyRemoveViewObject", "MyClearViewObject", "MyChangeLanguage", "MyProjectManager", "MyAddData",
    "MyInterfaceUpgrade", "MyOpenDeviceManager", "MyConnectDevice", "MyDataManager", "MySetObjectProperty",
    "MySettingRange", "MySetRecordDisplay", "MySetSaveFlag", "MySetGraphProperty", "MySetDragFormula",
    "MyPrintMyPreview", "MySetFormulaSel", "MyCameraManager", "MyReplayControl", "MyMessageDialog",
    "MySetTitleDialog", "MyConnectGPS", "MyVelocityData", "MyBloodPressureData", "MySetScopeInterval",
};

// The socket class's nine members, from the class library the library depends on.
const char* const kSocketMembers[] = {
    "_ZNK15CMyClientSocket14GetCloseServerEv", "_ZNK15CMyClientSocket12GetIPAddressEv",
    "_ZN15CMyClientSocket8GetQueueEv",         "_ZNK15CMyClientSocket13GetSocketPortEv",
    "_ZNK15CMyClientSocket7IsExistEv",         "_ZN15CMyClientSocket8PutQueueEh",
    "_ZN15CMyClientSocket14SetCloseServerEi",  "_ZN15CMyClientSocket12SetIPAddressE7QString",
    "_ZN15CMyClientSocket13SetSocketPortEj",
};

// The library is opened at run time instead of being linked, so the names go through its dynamic
// symbol table. A function that compiles but is not exported fails here.
TEST(ExportTable, EveryFunctionIsFoundByNameInTheBuiltLibrary) {
  // RTLD_NOW resolves the library's undefined functions at once, so an unresolved one fails this
  // call and not a later one. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // afterwards.
  void* library = ::dlopen(VELTRIN_TESSARO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // This has to be fatal: with glibc a null handle equals RTLD_DEFAULT, and the lookups below
  // would then search the whole process and could find the names elsewhere.
  ASSERT_NE(library, nullptr) << ::dlerror();
  // Guards the list itself: a name dropped from kExportNames would otherwise just go unchecked.
  // The 94 names match the 94 asserts above.
  EXPECT_EQ(std::size(kExportNames), 94u);
  // EXPECT lets the loop run on, so one run reports each name that is not found.
  for (const char* name : kExportNames) EXPECT_NE(::dlsym(library, name), nullptr) << name;
  // dlsym on a handle also searches the libraries it depends on, which is how the members of the
  // class library are found through this one.
  for (const char* name : kSocketMembers) EXPECT_NE(::dlsym(library, name), nullptr) << name;
  // The cast is not checked by the compiler, so the type written here must stay the one asserted
  // for MyGetLibraryVersion.
  const auto version = reinterpret_cast<int (*)()>(::dlsym(library, "MyGetLibraryVersion"));
  ASSERT_NE(version, nullptr);
  // Called with no buffer set and no MyInitialTessaro before it, so the version must be available
  // from a library that was only loaded. The number is compared exactly and changes together with
  // the library's.
  EXPECT_EQ(version(), 20100220);
  ::dlclose(library);
}

}  // namespace
