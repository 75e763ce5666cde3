/*
 * Lays out the USB digital page and passes the template to CDigitalPage, which brings the
 * behaviour. The ids other than IDD are inherited, so the template must keep using the base
 * class's ids.
 */
#include "tessaro/setup/USBPage2.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CUSBPage2::kTemplate{
    IDD,
    "",
    {0, 0, 173, 172},
    WS_CHILD,
    {
        {IDC_TIMING_LABEL, K::Label, {4, 6, 72, 8}, "Check Mode"},
        {IDC_TIMING, K::DropDownList, {80, 4, 89, 60}, "", 0, {"T1", "T2", "T3", "T2+T3"}},
        {IDC_SLIT_COUNT_LABEL, K::Label, {4, 24, 72, 8}, "Slit Count"},
        {IDC_SLIT_COUNT, K::Edit, {80, 22, 89, 13}},
        {IDC_PICTURE, K::Label, {6, 42, 160, 74}},
    }};

CUSBPage2::CUSBPage2(CExperimentPage* parent) : CDigitalPage(kTemplate, parent, false) {}

}  // namespace tessaro
