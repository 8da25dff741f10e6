// The driver functions behind int 33h, AX = C000h + slot.
//
// Register functions take their inputs in the caller's registers and leave
// a result in AX where they have one. Procedures take ordinary parameters
// and are also called inside the driver; for the outside caller each of
// them has a register form in the FunctionTable (function_table.h).
//
// Every function of the table is declared here or, for the samples' own,
// in the samples' headers included below.
#pragma once

#include <cstdint>

#include "driver/samples/sample_bank.h"
#include "driver/samples/sample_functions.h"
#include "driver/samples/sample_playback.h"
#include "platform/platform.h"

using platform::FarPtr;
using platform::Registers;

// ---- Resident start-up and removal (resident.cpp) ------------------------
void Install();                         // C000h, procedure
void Uninstall(Registers& regs);        // C001h
void FreeDriverMemory(Registers& regs); // C010h

// ---- Timer service (timer_service.cpp) -----------------------------------
void StartTimer();  // C018h, procedure
void StopTimer();   // C019h, procedure

// ---- Songs, waits and queries (short_functions.cpp) ----------------------
void QueueSong(Registers& regs);              // C002h: CX = song
void QueueSongAndWaitStart(Registers& regs);  // C003h: CX = song; AX = channel
void WaitAnyChannelActive(Registers& regs);   // C006h: AX = channel
void WaitAllChannelsIdle(Registers& regs);    // C007h: AX = 0
void NoOperation(Registers& regs);            // C00Ah
void InstallCheck(Registers& regs);           // C00Fh: AX = 0045h
void PlaySong0(Registers& regs);              // C011h
void PlaySong1(Registers& regs);              // C012h
void PlaySong4(Registers& regs);              // C014h
void PlaySong5(Registers& regs);              // C015h
void PlaySong6(Registers& regs);              // C016h
void PlaySong7(Registers& regs);              // C017h
void StepSequencer(Registers& regs);          // C01Ah
void RequestSong(uint16_t song);              // C01Bh, procedure
uint16_t GetChannelTicks(uint16_t channel);   // C01Dh, procedure
uint16_t GetDataAddress(uint16_t selector);   // C01Fh, procedure
// C020h SetPulse(uint16_t value) is the engine's (driver/engine/engine.h).
uint16_t SelectBank(uint16_t bank);           // C022h, procedure

// ---- Digitized sound from files (sample_loading.cpp) ----------------------
void LoadSample(Registers& regs);               // C00Ch: DS:DX file name
void FreeSamples(Registers& regs);              // C00Eh

// ---- Music files (load_music_file.cpp) -----------------------------------
void LoadMusicFile(Registers& regs);  // C00Bh: DS:DX file name
