#pragma once
// The one place that sees every layer of the client: it registers the upper
// layers' implementations of the interfaces the lower layers own, so that
// the shell reaches the library, the catalogue, the reader and the
// community, the library reaches the catalogue and the reader, and so on.
// main.cpp calls it before the application starts; tests that run a whole
// app call it too.

namespace AppWiring {
// Registers every layer's services. Calling it again registers them anew.
void registerLayers();
}  // namespace AppWiring
