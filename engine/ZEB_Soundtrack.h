// The soundtrack as the engine sees it: started by the engine's Start, stopped by
// its destructor. The programs install the MP3 soundtrack (music/ZEB_Music.h);
// with none installed the engine runs silent and leaves the beat clock's tempo
// and start tick as they are.
#pragma once

class ZEB_Soundtrack {
public:
    virtual ~ZEB_Soundtrack() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// Installs the soundtrack the engines start (not owned; must outlive its use);
// null: none.
void SetSoundtrack(ZEB_Soundtrack* soundtrack);
ZEB_Soundtrack* InstalledSoundtrack();
