main() {
  var x = ;
}
