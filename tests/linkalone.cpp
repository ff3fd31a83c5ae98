// Linked with one library whole and the libraries below it only (tests/CMakeLists.txt):
// that it links at all is the check. Never run.
int main() { return 0; }
