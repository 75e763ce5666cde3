#pragma once
// The drawings. Sizes follow the controls that show the pictures: the message box paints
// its skin at 530 x 150 and shapes its window from the skin's non-white pixels, while its
// window is only 145 pixels high (and its paint 530 wide), so its frame is drawn whole in
// 530 x 145 and the rows below stay white, out of the window's shape; the
// digital control shows one quarter of the gate-timing strip; the sensor control shows a
// third of a sensor's strip or the whole photo in the same place, so a frame and a photo
// have one size; the icon control cuts 47 x 47 cells, 11 a row, one per sensor id.
#include <QImage>
#include <QSize>

#include <vector>

#include "tools/picturegen/PictureList.h"

namespace picturegen {

constexpr QSize kSkinSize(530, 150);
constexpr QSize kSkinFrameSize(530, 145);
constexpr QSize kGateFrameSize(120, 60);
constexpr int kGateFrames = 4;
constexpr QSize kInterfaceSize(136, 88);
constexpr int kInterfaceModels = 6;  // 0 no interface, 1 to 5 the models
constexpr QSize kSensorFrameSize(96, 88);
constexpr int kStripFrames = 3;
constexpr int kIconCell = 47;
constexpr int kIconColumns = 11;

QImage DrawMessageBoxSkin();
QImage DrawGateTimingStrip();
QImage DrawInterface(int model);
// One cell per entry of the sensor list, rows as many as needed.
QImage DrawIconSheet(const std::vector<SensorLook>& sensors);
QImage DrawSensorStrip(int sensorId, const SensorLook& sensor);
QImage DrawSensorPhoto(int sensorId, const SensorLook& sensor);

}  // namespace picturegen
