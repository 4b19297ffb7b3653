<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The translation of a library that has no texts in a language yet. -->
<TS version="2.1">
</TS>
