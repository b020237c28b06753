// The program-wide services, handed over in one record: the clock every tick is
// read from, the soundtrack the engines start, the display and audio backends, the
// line profile RenderFrame fills, the worker threads, and the door a demo's files
// are read through. Each program installs
// its own once at its start (the player a wall clock with SDL's display and sound;
// zebrender a virtual clock and neither), a test its own in its set-up; the parts
// that use a service read it here. Main thread only.
#pragma once

class ZEB_TickSource;
class ZEB_Soundtrack;
class ZEB_DisplayPlatform;
class ZEB_AudioDevice;
struct ZEB_LineProfile;
class ZEB_FileService;

// Make the platform of a display being opened, or a device for one sound output;
// null (with the reason on standard error) when there is none to be had.
using ZEB_DisplayBackend = ZEB_DisplayPlatform* (*)();
using ZEB_AudioBackend = ZEB_AudioDevice* (*)();

// Nothing is owned: each service must outlive its installation.
struct ZEB_Services {
    ZEB_TickSource* clock = nullptr;        // null: a wall clock started at the first tick read
    ZEB_Soundtrack* soundtrack = nullptr;   // null: the engines run silent
    ZEB_DisplayBackend display = nullptr;   // null: no display opens
    ZEB_AudioBackend audio = nullptr;       // null: no sound is heard (the soundtrack still keeps time)
    ZEB_LineProfile* lineProfile = nullptr; // null: no wiring line is timed
    int workerThreads = 0;                  // 1 to MaxWorkerThreads; 0: the pool's default
    ZEB_FileService* files = nullptr;       // null: a demo's files are opened as they are (base/ZEB_Files.h)
};

// Replaces every service at once (InstallServices({}) leaves none); the worker
// threads are started here when their count changes.
void InstallServices(const ZEB_Services& services);
const ZEB_Services& Services();
