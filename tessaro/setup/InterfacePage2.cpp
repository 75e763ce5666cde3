/*
 * Lays out the interface's Digital page, whose behaviour comes from the shared digital page.
 */
#include "tessaro/setup/InterfacePage2.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The timing entries come with the template, so their positions are fixed here: T1 is 0 and T2+T3
// is 3.
const DialogTemplate CInterfacePage2::kTemplate{
    IDD,
    "",
    {0, 0, 174, 172},
    WS_CHILD,
    {
        {IDC_TIMING_LABEL, K::Label, {4, 6, 72, 8}, "Check Mode"},
        {IDC_TIMING, K::DropDownList, {80, 4, 90, 60}, "", 0, {"T1", "T2", "T3", "T2+T3"}},
        {IDC_SLIT_COUNT_LABEL, K::Label, {4, 24, 72, 8}, "Slit Count"},
        {IDC_SLIT_COUNT, K::Edit, {80, 22, 90, 13}},
        {IDC_PICTURE, K::Label, {7, 42, 160, 74}},
        {IDC_OLD_MODE, K::CheckBox, {4, 127, 72, 10}, "Old Mode"},
        {IDC_OLD_MODE_VALUE, K::Edit, {80, 125, 90, 13}},
    }};

CInterfacePage2::CInterfacePage2(CExperimentPage* parent) : CDigitalPage(kTemplate, parent, true) {}

}  // namespace tessaro
