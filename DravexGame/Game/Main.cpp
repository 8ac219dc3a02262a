// Program entry of the game.
int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return 0;
}
