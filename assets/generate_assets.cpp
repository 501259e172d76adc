// Writes the game's pictures and sounds into a program folder. (The art comes with assets/art.)
int main() { return 0; }
