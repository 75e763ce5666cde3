/*
 * Lays out the USB event page and passes it to CEventPage along with the text of one condition.
 */
#include "tessaro/setup/USBPage3.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The three drop-down lists have no entries in the template, so they stay empty until code fills
// them.
const DialogTemplate CUSBPage3::kTemplate{
    IDD,
    "",
    {0, 0, 173, 172},
    WS_CHILD,
    {
        {IDC_TRIGGER_MODE, K::DropDownList, {4, 4, 165, 40}},
        {IDC_CHANNEL_LABEL, K::Label, {4, 25, 72, 8}, "Select CH"},
        {IDC_CHANNEL, K::DropDownList, {80, 23, 89, 74}},
        {IDC_LOWER_LABEL, K::Label, {4, 43, 72, 8}, "Lower Limit"},
        {IDC_LOWER, K::Edit, {80, 41, 89, 13}},
        {IDC_UPPER_LABEL, K::Label, {4, 61, 72, 8}, "Upper Limit"},
        {IDC_UPPER, K::Edit, {80, 59, 89, 13}},
        {IDC_CONDITION, K::DropDownList, {4, 79, 165, 62}},
    }};

CUSBPage3::CUSBPage3(CExperimentPage* parent) : CEventPage(kTemplate, parent, QStringLiteral("x < MIN || x > MAX")) {}

}  // namespace tessaro
