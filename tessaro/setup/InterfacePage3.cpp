/*
 * Gives the shared event page the interface's layout and its default wording for the fourth
 * condition.
 */
#include "tessaro/setup/InterfacePage3.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The three lists start empty and the label texts are provisional: CEventPage::ChangeLanguage sets
// both during OnInitDialog.
const DialogTemplate CInterfacePage3::kTemplate{
    IDD,
    "",
    {0, 0, 174, 172},
    WS_CHILD,
    {
        {IDC_TRIGGER_MODE, K::DropDownList, {4, 4, 166, 40}},
        {IDC_CHANNEL_LABEL, K::Label, {4, 25, 72, 8}, "Select CH"},
        {IDC_CHANNEL, K::DropDownList, {80, 23, 90, 74}},
        {IDC_LOWER_LABEL, K::Label, {4, 43, 72, 8}, "Lower Limit"},
        {IDC_LOWER, K::Edit, {80, 41, 90, 13}},
        {IDC_UPPER_LABEL, K::Label, {4, 61, 72, 8}, "Upper Limit"},
        {IDC_UPPER, K::Edit, {80, 59, 90, 13}},
        {IDC_CONDITION, K::DropDownList, {4, 79, 166, 62}},
    }};

CInterfacePage3::CInterfacePage3(CExperimentPage* parent) : CEventPage(kTemplate, parent, QStringLiteral("x < MIN or x > MAX")) {}

}  // namespace tessaro
