#pragma once
// The receive thread of the interfaces on COM ports (device kind 0): it keeps one record
// per open interface port, drains the ports, reassembles and handles the interface's
// frames, stores the samples, identifies the model and sensors of an idle interface and
// drives scope sweeps; the core's device control sends the interface's commands through
// it. Everything it reports goes through words of the shared records.
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/Records.h"
#include "tessaro/comm/InterfaceReplies.h"
#include "tessaro/comm/MyPortRecord.h"
#include "tessaro/comm/MyReceiveThread.h"

namespace tessaro {

class CMyReceiveGPS;

class CMyReceiveCom final : public CMyReceiveThread {
 public:
  static CMyUIThread* CreateObject();
  CMyReceiveCom() = default;
  // Ends the thread, then frees what records are left.
  ~CMyReceiveCom() override;

  // ---- Port records. Called on the caller's thread; the list is never changed under a
  // pass of the receive thread.
  // 1 when the port opened and its record was appended; 0 keeps nothing.
  int OpenPort(int port, int baud, int dataBits, int parity, int stopBits);
  // The terminator of the record at `position` (whose port is open); discards its partial
  // frame.
  void SetTerminator(int position, int length, const std::uint8_t* bytes);
  // Closes and frees the first record of that port number.
  void ClosePort(int port);
  void CloseAllPorts();
  // Discards what waits in the port of `slot` (driver and queue).
  void ResetPort(int slot);

  // ---- Commands. Called on the caller's thread while the loop runs; a slot without an
  // open port record is left alone.
  void StartAllDevice(int resetFlag);
  void StartDevice(int slot, int flag);
  void PauseAllDevice();
  void PauseDevice(int slot);
  void StopAllDevice(int flag);
  void StopDevice(int slot, int flag);
  void ZeroSettingMode(int slot, int on);
  // Whether the zero command went to the slot's open port (flag 2 sends none).
  bool SetZeroValue(int slot, int channel, int flag, float value);
  void SetRangeSetting(int slot, int count, const int* codes);
  void SetDigitalMode(int slot, int value, int type);
  void SettingDigital(int slot, int gateSet, int gateCount);
  void SetDigitalControl(int slot, int bits);
  void RequestEventCheck(int slot);
  void ResetSampleCount(int slot);
  // Logger memory: asks for the listing (Tarn, flag 0) or the information (Mirel, flag
  // set); abandons a transfer under way (nothing is sent: the interface is asked no more).
  void ShowMemoryInfo(int slot, int flag);
  void StopMemoryData(int slot, int flag);
  void SetScopeMode(int slot, int kind, int on);
  void StartScope(int slot);
  void StopScope(int slot);
  void SetScopeInterval(int slot, int code);

  // ---- Storage and identification (on the receive thread).
  // One sample set of n channels at index a: a + 1, or -1 when not stored.
  int StoreSample(int slot, int n, int a, const float* values);
  // Interleaved values over channels 0..3 with a sensor id: a + sets, or -1.
  int StoreSampleBlock(int slot, const int ids[4], int count, int a, const float* values, int scope);
  // Fills the channel descriptions of `slot` from the sensor list; 1 when one changed
  // (then the sound of the last changed sensor plays unless `soundOff`, and the device
  // manager is told with event code 1).
  int IdentifySensors(int slot, int count, const int* ids, int soundOff);
  static void PlaySensorSound(int sensorId, int languageId, const QString& folder);

  // Edge memory of the event trigger.
  std::atomic<int> TriggerArmed{0};
  std::atomic<int> PortCount{0};
  std::vector<CMyPortRecord*> Ports;
  // The GPS thread whose samples follow each interface sample set; set while both exist.
  std::atomic<CMyReceiveGPS*> GpsThread{nullptr};

 protected:
  void ActivePass() override;

 private:
  // The device record of a slot and the port record of a slot whose port is open.
  static DeviceInfo* Device(int slot);
  CMyPortRecord* Record(int slot) const;
  static void Write(CMyPortRecord& record, const std::string& command);

  // Senders' parts.
  void StartSequence(int slot, CMyPortRecord& record, DeviceInfo& device, bool resetCount);
  void StopSequence(CMyPortRecord& record, DeviceInfo& device, int pauseMs);
  static void HighSpeedOff(CMyPortRecord& record, bool pause);
  void StopRecordingInMemory(CMyPortRecord& record, DeviceInfo& device);
  static void RequestBlock(CMyPortRecord& record);

  // The receive side, on the thread, inside a device pass.
  void ReceptionPass(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record);
  void HandleFrame(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record,
                   FrameBytes frame);
  void IdleStep(DeviceInfo& device, CMyPortRecord& record);
  void StatusReply(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                   std::uint8_t c);
  void RecordedCount(DeviceInfo& device, CMyPortRecord& record, FrameBytes frame);
  void ModelReply(DeviceInfo& device, FrameBytes frame);
  void ValueSet(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record, FrameBytes frame, int n);
  void SixValues(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record, FrameBytes frame);
  void HighSpeedBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record, FrameBytes frame);
  void ScopeBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record, const float* values,
                  int n);
  void StopCountTest(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record, bool highSpeedForm);
  // As many GPS samples as the last store counted sets of `device` beyond `countBefore`:
  // a set that arrives after the stop count is written but not counted, and takes no
  // position either, so that the GPS channels keep the interface's count.
  void AddGpsSamples(LibraryBuffer& buffer, const DeviceInfo& device, int countBefore);
  // The ended run of a device, as the stop-count test ends it.
  void EndRun(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record, bool highSpeedForm);
  // The logger-memory replies and packets.
  void MemoryReply(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                   ReplyKind kind, FrameBytes frame);
  void MemoryBlock(LibraryBuffer& buffer, DeviceInfo& device, int slot, CMyPortRecord& record, const float* values,
                   int n);
  void TarnItemHeader(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                      const int* values);
  void TarnSlotFlags(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                     const int* values);
  void MirelInformation(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record,
                        const int* values);
  // The Tarn listing is complete: the pending recording downloads, or the user chooses.
  void TarnListed(DevicePass& pass, LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record);
  static void StartTarnTransfer(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record, int first,
                                int end);
  static void StartMirelTransfer(LibraryBuffer& buffer, CMyPortRecord& record);
  static void EndMemoryTransfer(LibraryBuffer& buffer, DeviceInfo& device, CMyPortRecord& record);
  static void RequestMemoryPackets(CMyPortRecord& record);
  // Runs a memory dialog on the GUI thread with the pass counted as ended. The code, or
  // kDialogNotCreated without a window, factory or answer; false when the pass may not go on.
  template <typename Fields, typename Launch>
  bool RunMemoryDialog(DevicePass& pass, Fields& fields, Launch launch, int& code);
  // Shows a message box of the interface (key kind 1) through the GUI thread, with the
  // pass counted as ended meanwhile; false when the pass may not go on.
  bool ShowInterfaceMessage(DevicePass& pass, LibraryBuffer& buffer, int section, int item, const QString& text);

  // Gate states of the digital check, kept across frames and passes.
  GateStateCounter gates_;
};

}  // namespace tessaro
