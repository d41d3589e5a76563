// Two Admins, the second picked, ready to hand over. Draw at 688x440.
TransferPicture {
    phase: "ready"
    picked: "id_sample_marit"
    admins: [{ id: "id_sample_theo", name: "Theo Brandt", email: "theo@tidewater.example", picture: "", role: "admin" },
             { id: "id_sample_marit", name: "\u05DE\u05E8\u05D9\u05EA \u05D0\u05D1\u05E8\u05D1\u05E0\u05DC \u05D1\u05DF \u05D3\u05D5\u05D3 \u05DC\u05D5\u05D9 \u05E9\u05D8\u05E8\u05E0\u05D1\u05E8\u05D2", email: "marit.abarbanel-ben-david@tidewater.example", picture: "", role: "admin" }]
}
