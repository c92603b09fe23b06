main() {
  while (true) {}
}
