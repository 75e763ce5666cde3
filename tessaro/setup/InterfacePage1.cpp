/*
 * Lays out the interface's Analog page and sets the limits within which the shared analog page
 * works.
 */
#include "tessaro/setup/InterfacePage1.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

// The one-channel band and the single band occupy the same place, and the single one starts
// hidden. The total count is a label, so the user can read it but not type it.
const DialogTemplate CInterfacePage1::kTemplate{
    IDD,
    "",
    {0, 0, 174, 172},
    WS_CHILD,
    {
        {IDC_MEMORY_BAND, K::Label, {4, 4, 166, 11}},
        {IDC_ONE_CHANNEL_BAND, K::Label, {4, 17, 166, 11}},
        {IDC_NORMAL_BAND, K::Label, {4, 30, 166, 11}},
        {IDC_SINGLE_BAND, K::Label, {4, 17, 166, 11}, "0.0001 ~ (Normal Mode)", SS_RIGHT | WS_HIDDEN},
        {IDC_STEPS, K::HScrollBar, {4, 47, 166, 11}},
        {IDC_INTERVAL_LABEL, K::Label, {4, 67, 84, 8}, "Interval(s)"},
        {IDC_INTERVAL, K::Edit, {92, 65, 78, 13}},
        {IDC_RATE_LABEL, K::Label, {4, 85, 84, 8}, "Sampling Rate(Hz)"},
        {IDC_RATE, K::Edit, {92, 83, 78, 13}},
        {IDC_TIME_LABEL, K::Label, {4, 103, 84, 8}, "Experiment Time(s)"},
        {IDC_TIME, K::Edit, {92, 101, 78, 13}},
        {IDC_TOTAL_LABEL, K::Label, {4, 121, 84, 8}, "Total Count"},
        {IDC_TOTAL, K::Label, {92, 121, 74, 8}, "", SS_RIGHT},
        {IDC_HIGH_SPEED_LABEL, K::Label, {4, 140, 84, 8}, "High-speed CH"},
        {IDC_HIGH_SPEED, K::DropDownList, {92, 138, 78, 32}},
    }};

// Steps are counted from 0, so the range ends one below kStepCount to take in the whole table.
CInterfacePage1::CInterfacePage1(CExperimentPage* parent)
    : CAnalogPage(kTemplate, parent, Variant{0, mode_pages::kStepCount - 1, 12, true}) {}

}  // namespace tessaro
