#pragma once

// Builds the engine's statics (stream factories, default render states and the
// like) in their fixed order, and tears them down in reverse. Calling StartEngine
// again before StopEngine does nothing.
void StartEngine();
void StopEngine();
bool IsEngineStarted();
