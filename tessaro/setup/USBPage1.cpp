/*
 * Lays out the USB analog page and hands the template to CAnalogPage with its variant; the
 * behaviour and the control ids are inherited.
 */
#include "tessaro/setup/USBPage1.h"

namespace tessaro {

using namespace platform;
using K = ControlKind;

const DialogTemplate CUSBPage1::kTemplate{
    IDD,
    "",
    {0, 0, 173, 172},
    WS_CHILD,
    {
        {IDC_NORMAL_BAND, K::Label, {4, 4, 165, 11}, "0.05 ~ (Normal Mode)"},
        {IDC_STEPS, K::HScrollBar, {4, 21, 165, 11}},
        {IDC_INTERVAL_LABEL, K::Label, {4, 41, 84, 8}, "Interval(s)"},
        {IDC_INTERVAL, K::Edit, {92, 39, 77, 13}},
        {IDC_RATE_LABEL, K::Label, {4, 59, 84, 8}, "Sampling Rate(Hz)"},
        {IDC_RATE, K::Edit, {92, 57, 77, 13}},
        {IDC_TIME_LABEL, K::Label, {4, 77, 84, 8}, "Experiment Time(s)"},
        {IDC_TIME, K::Edit, {92, 75, 77, 13}},
        {IDC_TOTAL_LABEL, K::Label, {4, 95, 84, 8}, "Total Count"},
        {IDC_TOTAL, K::Label, {92, 95, 73, 8}, "", SS_RIGHT},
    }};

// Steps 10 to 21 run from 0.05 s to 60 s, and BandOf puts all of them in Normal, hence the
// template's single band label.
CUSBPage1::CUSBPage1(CExperimentPage* parent) : CAnalogPage(kTemplate, parent, Variant{10, 21, 2, false}) {}

}  // namespace tessaro
