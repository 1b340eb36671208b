// A layer that reads the environment itself instead of through platform/.
const char* home() {
    return std::getenv("HOME");
}
