// Linked with the whole of one layer's library and only the layers below it:
// the build fails here when a layer calls into a layer above its own.
int main() { return 0; }
